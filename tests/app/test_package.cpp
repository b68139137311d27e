// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as scripts/package.sh builds it, read back with dpkg-deb
// and checked by lintian.
// Slow: it makes a release build of its own (kept between runs).

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

    // The linked libraries come from the binaries; MediaInfo, loaded when
    // first needed, and the folder opener are named by hand. ffmpeg and the
    // Wayland platform are only recommended: FLAC needs neither.
    void relations_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("listed");
        QTest::newRow("libFLAC") << "Depends"
                                 << "libflac12" << true;
        QTest::newRow("QtCore") << "Depends"
                                << "libqt6core6" << true;
        QTest::newRow("QtWidgets") << "Depends"
                                   << "libqt6widgets6" << true;
        QTest::newRow("MediaInfo") << "Depends"
                                   << "libmediainfo0v5" << true;
        QTest::newRow("C library") << "Depends"
                                   << "libc6" << true;
        QTest::newRow("xdg-utils") << "Depends"
                                   << "xdg-utils" << true;
        QTest::newRow("ffmpeg not required") << "Depends"
                                             << "ffmpeg" << false;
        QTest::newRow("ffmpeg recommended") << "Recommends"
                                            << "ffmpeg" << true;
        QTest::newRow("Wayland recommended") << "Recommends"
                                             << "qt6-wayland" << true;
    }
    void relations()
    {
        QFETCH(QString, field);
        QFETCH(QString, package);
        QFETCH(bool, listed);
        QStringList names;
        const QString value = this->field(field);
        for (const QString &entry : value.split(u',', Qt::SkipEmptyParts))
            names << entry.trimmed().section(u' ', 0, 0);
        QVERIFY2(names.contains(package) == listed, qPrintable(field + ": " + value));
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("window") << "./usr/bin/tessaline";
        QTest::newRow("command line") << "./usr/bin/tessaline-split";
        QTest::newRow("manual") << "./usr/share/man/man1/tessaline-split.1.gz";
        QTest::newRow("window's manual") << "./usr/share/man/man1/tessaline.1.gz";
        QTest::newRow("copyright") << "./usr/share/doc/tessaline/copyright";
        QTest::newRow("changelog") << "./usr/share/doc/tessaline/changelog.gz";
        QTest::newRow("completion") << "./usr/share/bash-completion/completions/tessaline-split";
        QTest::newRow("menu entry") << "./usr/share/applications/org.vorundel.Tessaline.desktop";
        QTest::newRow("metainfo") << "./usr/share/metainfo/org.vorundel.Tessaline.metainfo.xml";
        QTest::newRow("icon")
            << "./usr/share/icons/hicolor/scalable/apps/org.vorundel.Tessaline.svg";
        for (const char *size : {"48x48", "64x64", "128x128", "256x256"})
            QTest::addRow("icon %s", size)
                << QString("./usr/share/icons/hicolor/%1/apps/org.vorundel.Tessaline.png")
                       .arg(size);
        QTest::newRow("pointer") << "./usr/share/tessaline/HAND-M.CUR";
        QTest::newRow("example file") << "./usr/share/tessaline/Samples/01 Morning Chords.flac";
    }
    void files()
    {
        QFETCH(QString, path);
        QVERIFY2(paths().contains(path), qPrintable(paths().join(u'\n')));
    }

    // What Debian's own checker says of the package: no error, no warning.
    // Notes and pedantic hints are shown, not counted.
    void lintianFindsNothing()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        QVERIFY2(!lintian.isEmpty(), "lintian is missing; run scripts/setup.sh");
        int code = -1;
        const QString report = output(lintian, {"--info", m_deb}, &code);
        qInfo().noquote() << "lintian:"
                          << (report.isEmpty() ? QStringLiteral("(nothing)") : report);
        QStringList serious;
        for (const QString &line : report.split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith("E: ") || line.startsWith("W: "))
                serious << line;
        QVERIFY2(serious.isEmpty(), qPrintable(serious.join(u'\n')));
        QCOMPARE(code, 0);
    }

    // The package's copyright file is Debian's machine-readable form, and
    // names the licence the sources carry.
    void copyrightIsMachineReadable()
    {
        QTemporaryDir root;
        QCOMPARE(QProcess::execute("dpkg-deb", {"--extract", m_deb, root.path()}), 0);
        QFile file(root.filePath("usr/share/doc/tessaline/copyright"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("\nFiles: *\n"));
        QVERIFY(text.contains("\nLicense: GPL-3+\n"));
        QVERIFY(text.contains("/usr/share/common-licenses/GPL-3"));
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
