// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as scripts/package.sh builds it, read back with dpkg-deb.
// Slow: it makes a release build of its own (kept between runs).

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString output(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_out;
    QString m_deb;

    // The paths in the package; names may hold spaces.
    QStringList paths() const
    {
        QStringList list;
        const QRegularExpression entry(
            QStringLiteral("^\\S+\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s(.*)$"));
        for (const QString &line : output(QStringLiteral("dpkg-deb"), {"--contents", m_deb})
                                       .split(u'\n', Qt::SkipEmptyParts))
            list << entry.match(line).captured(1);
        return list;
    }

    QString field(const QString &name) const
    {
        return output(QStringLiteral("dpkg-deb"), {"--field", m_deb, name}).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        int code = -1;
        const QString printed = output(QStringLiteral("bash"),
                                       {QStringLiteral(TESSALINE_SOURCE_DIR "/scripts/package.sh"),
                                        QStringLiteral(TESSALINE_PACKAGE_BUILD_DIR), m_out.path()},
                                       &code);
        QCOMPARE(code, 0);
        m_deb = printed.trimmed().section(u'\n', -1);
        QCOMPARE(m_deb, m_out.filePath("tessaline_" TESSALINE_VERSION "_amd64.deb"));
        QVERIFY(QFile::exists(m_deb));
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("package") << "Package"
                                 << "tessaline";
        QTest::newRow("version") << "Version" << TESSALINE_VERSION;
        QTest::newRow("architecture") << "Architecture"
                                      << "amd64";
        QTest::newRow("section") << "Section"
                                 << "sound";
        QTest::newRow("maintainer")
            << "Maintainer"
            << "Vorundel Tessaline maintainers <tessaline@vorundel.example>";
    }
    void control()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(field(name), expected);
    }

    void description()
    {
        const QString text = field("Description");
        QVERIFY2(text.startsWith("cut audio files into pieces of equal length\n Tessaline cuts"),
                 qPrintable(text));
        QVERIFY(text.contains("tessaline-split"));
    }

    // The linked libraries come from the binaries; the tools they run and
    // MediaInfo, loaded when first needed, are named by hand.
    void depends_data()
    {
        QTest::addColumn<QString>("dependency");
        QTest::newRow("libFLAC") << "libflac12";
        QTest::newRow("QtCore") << "libqt6core6";
        QTest::newRow("QtWidgets") << "libqt6widgets6";
        QTest::newRow("MediaInfo") << "libmediainfo0v5";
        QTest::newRow("C library") << "libc6";
        QTest::newRow("ffmpeg") << "ffmpeg";
        QTest::newRow("xdg-utils") << "xdg-utils";
    }
    void depends()
    {
        QFETCH(QString, dependency);
        QStringList names;
        for (const QString &entry : field("Depends").split(u','))
            names << entry.trimmed().section(u' ', 0, 0);
        QVERIFY2(names.contains(dependency), qPrintable(field("Depends")));
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("window") << "./usr/bin/tessaline";
        QTest::newRow("command line") << "./usr/bin/tessaline-split";
        QTest::newRow("manual") << "./usr/share/man/man1/tessaline-split.1";
        QTest::newRow("window's manual") << "./usr/share/man/man1/tessaline.1";
        QTest::newRow("completion") << "./usr/share/bash-completion/completions/tessaline-split";
        QTest::newRow("menu entry") << "./usr/share/applications/org.vorundel.Tessaline.desktop";
        QTest::newRow("metainfo") << "./usr/share/metainfo/org.vorundel.Tessaline.metainfo.xml";
        QTest::newRow("icon")
            << "./usr/share/icons/hicolor/scalable/apps/org.vorundel.Tessaline.svg";
        QTest::newRow("pointer") << "./usr/share/tessaline/HAND-M.CUR";
        QTest::newRow("example file") << "./usr/share/tessaline/Samples/01 Morning Chords.flac";
    }
    void files()
    {
        QFETCH(QString, path);
        QVERIFY2(paths().contains(path), qPrintable(paths().join(u'\n')));
    }

    // Everything lives under /usr, where the package manager owns it.
    void nothingOutsideUsr()
    {
        const QStringList list = paths();
        QVERIFY(!list.isEmpty());
        for (const QString &path : list)
            QVERIFY2(path == "./" || path.startsWith("./usr/"), qPrintable(path));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
