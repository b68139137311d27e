// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian packages as scripts/package.sh builds them with dpkg-buildpackage,
// read back with dpkg-deb, checked by lintian, and the autopkgtest scripts run
// against the programs they hold.
// Slow: a release build of its own, without the tests (the ordinary run has
// run them already).

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The Debian version: the program's version with revision 1, used in every .deb file name and
// expected in each Version field.
const QString Version = QStringLiteral(TESSALINE_VERSION "-1");

// Runs a program to its end with no time limit and returns its standard output read as UTF-8,
// while its errors go straight to this test's own stderr. When code is given it receives the exit
// code, or -1 for a crash; environment defaults to this process's own.
QString output(const QString &program, const QStringList &arguments, int *code = nullptr,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 waits as long as it takes; a package build can run for minutes.
    process.waitForFinished(-1);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Builds the packages once in initTestCase and then reads each .deb's fields and contents through
// dpkg-deb or checks the unpacked tree; every slot relies on the files that initTestCase leaves in
// m_out and m_root.
class TestPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_out;
    QTemporaryDir m_root; // both packages unpacked, as if installed
    // The .deb paths the build script printed, sorted.
    QStringList m_debs;

    QString deb(const QString &package) const
    {
        // tessaline-split gives <out>/tessaline-split_<program version>-1_amd64.deb.
        return m_out.filePath(package + u'_' + Version + "_amd64.deb");
    }

    // The paths in a package; names may hold spaces.
    QStringList paths(const QString &package) const
    {
        QStringList list;
        // Skips the first five fields of each listing line (the third must be a number) and
        // captures the rest of the line, spaces included.
        const QRegularExpression entry(
            QStringLiteral("^\\S+\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s(.*)$"));
        for (const QString &line : output(QStringLiteral("dpkg-deb"), {"--contents", deb(package)})
                                       .split(u'\n', Qt::SkipEmptyParts))
            list << entry.match(line).captured(1);
        return list;
    }

    QString field(const QString &package, const QString &name) const
    {
        // trimmed drops the line break that ends the printed field.
        return output(QStringLiteral("dpkg-deb"), {"--field", deb(package), name}).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // nocheck skips the build's own tests; parallel uses as many jobs as the machine reports
        // cores.
        environment.insert("DEB_BUILD_OPTIONS",
                           QString("nocheck parallel=%1").arg(QThread::idealThreadCount()));
        int code = -1;
        // package.sh gets the build folder and the output folder and prints each .deb it wrote,
        // one per line.
        const QString printed = output(QStringLiteral("bash"),
                                       {QStringLiteral(TESSALINE_SOURCE_DIR "/scripts/package.sh"),
                                        QStringLiteral(TESSALINE_PACKAGE_BUILD_DIR), m_out.path()},
                                       &code, environment);
        QCOMPARE(code, 0);
        m_debs = printed.split(u'\n', Qt::SkipEmptyParts);
        m_debs.sort();
        const QStringList expected{deb("tessaline"), deb("tessaline-dbgsym"),
                                   deb("tessaline-split"), deb("tessaline-split-dbgsym")};
        // Exactly these four files in sorted order; an extra or missing package fails the setup.
        QCOMPARE(m_debs, expected);
        // Only the two program packages are unpacked, both into one tree, as if installed
        // together.
        for (const QString &path : {deb("tessaline"), deb("tessaline-split")})
            QCOMPARE(QProcess::execute("dpkg-deb", {"--extract", path, m_root.path()}), 0);
    }

    void control_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Both program packages get the same five field rows; the debug package gets only its
        // dependency row.
        for (const char *package : {"tessaline", "tessaline-split"}) {
            QTest::addRow("%s package", package) << package << "Package" << package;
            QTest::addRow("%s version", package) << package << "Version" << Version;
            QTest::addRow("%s architecture", package) << package << "Architecture"
                                                      << "amd64";
            QTest::addRow("%s section", package) << package << "Section"
                                                 << "sound";
            QTest::addRow("%s maintainer", package)
                << package << "Maintainer"
                << "Vorundel Tessaline maintainers <tessaline@vorundel.example>";
        }
        // The debug package depends on exactly this version of the command line package.
        QTest::newRow("debug symbols") << "tessaline-split-dbgsym"
                                       << "Depends"
                                       << "tessaline-split (= " + Version + ")";
    }
    void control()
    {
        QFETCH(QString, package);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The "tessaline version" row compares the Version field with <program version>-1.
        QCOMPARE(field(package, name), expected);
    }

    void descriptions_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("start");
        QTest::newRow("window") << "tessaline"
                                << "cut audio files into pieces of equal length\n Tessaline cuts";
        QTest::newRow("command line")
            << "tessaline-split"
            << "cut audio files into pieces of equal length (command line)\n tessaline-split cuts";
    }
    void descriptions()
    {
        QFETCH(QString, package);
        QFETCH(QString, start);
        // A Description field is the short line, then the long text indented by one space, so
        // start covers both.
        const QString text = field(package, "Description");
        QVERIFY2(text.startsWith(start), qPrintable(text));
    }

    // The linked libraries come from the binaries; MediaInfo, loaded when
    // first needed, and the folder opener are named by hand. A headless user
    // of the command line gets neither Qt Widgets nor Qt Multimedia. ffmpeg
    // and the Wayland platform are only recommended: FLAC needs neither.
    void relations_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        // Each row gives a package, a control field, a package name, and whether that name must be
        // listed there.
        const struct
        {
            const char *package, *field, *name;
            bool listed;
        } rows[] = {
            {"tessaline-split", "Depends", "libflac12", true},
            {"tessaline-split", "Depends", "libqt6core6", true},
            {"tessaline-split", "Depends", "libqt6gui6", true},
            {"tessaline-split", "Depends", "libuchardet0", true},
            {"tessaline-split", "Depends", "libmediainfo0v5", true},
            {"tessaline-split", "Depends", "libc6", true},
            {"tessaline-split", "Depends", "libqt6widgets6", false},
            {"tessaline-split", "Depends", "libqt6multimedia6", false},
            {"tessaline-split", "Depends", "xdg-utils", false},
            {"tessaline-split", "Depends", "ffmpeg", false},
            {"tessaline-split", "Recommends", "ffmpeg", true},
            {"tessaline", "Depends", "libqt6widgets6", true},
            {"tessaline", "Depends", "libqt6multimedia6", true},
            {"tessaline", "Depends", "xdg-utils", true},
            {"tessaline", "Depends", "ffmpeg", false},
            {"tessaline", "Recommends", "ffmpeg", true},
            {"tessaline", "Recommends", "qt6-wayland", true},
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s %s", row.package, row.field, row.name)
                << row.package << row.field << row.name << row.listed;
    }
    void relations()
    {
        QFETCH(QString, package);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QStringList names;
        const QString value = this->field(package, field);
        // Each comma-separated entry keeps only its first word, so a version constraint after the
        // name does not matter.
        for (const QString &entry : value.split(u',', Qt::SkipEmptyParts))
            names << entry.trimmed().section(u' ', 0, 0);
        // Fails both when a name that should be listed is missing and when one that should not be
        // listed appears.
        QVERIFY2(names.contains(name) == listed, qPrintable(field + ": " + value));
    }

    // The window needs this very build of the engine.
    void windowNeedsTheSameCommandLine()
    {
        // A substring check on the whole Depends field, version constraint included.
        QVERIFY2(field("tessaline", "Depends").contains("tessaline-split (= " + Version + ")"),
                 qPrintable(field("tessaline", "Depends")));
    }

    // Each file in exactly one package: `package` holds `path`, the other does not.
    void files_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("path");
        const char *split = "tessaline-split";
        const char *window = "tessaline";
        QTest::newRow("command line") << split << "./usr/bin/tessaline-split";
        QTest::newRow("manual") << split << "./usr/share/man/man1/tessaline-split.1.gz";
        QTest::newRow("completion")
            << split << "./usr/share/bash-completion/completions/tessaline-split";
        QTest::newRow("window") << window << "./usr/bin/tessaline";
        QTest::newRow("window's manual") << window << "./usr/share/man/man1/tessaline.1.gz";
        QTest::newRow("menu entry")
            << window << "./usr/share/applications/org.vorundel.Tessaline.desktop";
        QTest::newRow("metainfo") << window
                                  << "./usr/share/metainfo/org.vorundel.Tessaline.metainfo.xml";
        QTest::newRow("icon")
            << window << "./usr/share/icons/hicolor/scalable/apps/org.vorundel.Tessaline.svg";
        for (const char *size : {"48x48", "64x64", "128x128", "256x256"})
            QTest::addRow("icon %s", size)
                << window
                << QString("./usr/share/icons/hicolor/%1/apps/org.vorundel.Tessaline.png")
                       .arg(size);
        QTest::newRow("pointer") << window << "./usr/share/tessaline/HAND-M.CUR";
        QTest::newRow("example file")
            << window << "./usr/share/tessaline/Samples/01 Morning Chords.flac";
    }
    void files()
    {
        QFETCH(QString, package);
        QFETCH(QString, path);
        // Only the two program packages hold files here, so the other one is the package that must
        // not hold the path.
        const QString other = package == "tessaline" ? "tessaline-split" : "tessaline";
        // paths runs dpkg-deb on each call; a failure message lists the package's whole contents.
        QVERIFY2(paths(package).contains(path), qPrintable(paths(package).join(u'\n')));
        QVERIFY2(!paths(other).contains(path), qPrintable(other + " holds " + path));
    }

    // Each package's own folder holds the licence in Debian's machine-readable
    // form and the release notes.
    void documentation_data()
    {
        QTest::addColumn<QString>("package");
        QTest::newRow("window") << "tessaline";
        QTest::newRow("command line") << "tessaline-split";
    }
    void documentation()
    {
        QFETCH(QString, package);
        const QString folder = m_root.filePath("usr/share/doc/" + package);
        // The folder's changelog must be present, compressed.
        QVERIFY(QFile::exists(folder + "/changelog.Debian.gz"));
        QFile file(folder + "/copyright");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Checks the machine-readable header, a catch-all GPL-3+ stanza pointing to the system's
        // copy of the licence, and a CC0 stanza for the metainfo file.
        QVERIFY(text.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("\nFiles: *\n"));
        QVERIFY(text.contains("\nLicense: GPL-3+\n"));
        QVERIFY(text.contains("/usr/share/common-licenses/GPL-3"));
        // The AppStream metadata's own licence, as the file itself says.
        QVERIFY(text.contains("\nFiles: data/org.vorundel.Tessaline.metainfo.xml\n"));
        QVERIFY(text.contains("\nLicense: CC0-1.0\n"));
    }

    // The debug symbols of both programs, found by their build ids.
    void debugSymbols_data()
    {
        QTest::addColumn<QString>("package");
        QTest::newRow("window") << "tessaline-dbgsym";
        QTest::newRow("command line") << "tessaline-split-dbgsym";
    }
    void debugSymbols()
    {
        QFETCH(QString, package);
        const QStringList list = paths(package);
        const QRegularExpression debugFile(
            QStringLiteral("^\\./usr/lib/debug/\\.build-id/[0-9a-f]{2}/[0-9a-f]+\\.debug$"));
        // Exactly one .debug file per package, under a build-id folder of two hex digits.
        QCOMPARE(list.filter(debugFile).size(), 1);
    }

    // What Debian's own checker says of the packages: no error, no warning.
    // Notes and pedantic hints are shown, not counted.
    void lintianFindsNothing()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        QVERIFY2(!lintian.isEmpty(), "lintian is missing; run scripts/setup.sh");
        int code = -1;
        // --info adds an explanation to each tag; the whole report is printed before it is judged.
        const QString report = output(lintian, QStringList{"--info"} + m_debs, &code);
        qInfo().noquote() << "lintian:"
                          << (report.isEmpty() ? QStringLiteral("(nothing)") : report);
        QStringList serious;
        for (const QString &line : report.split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith("E: ") || line.startsWith("W: "))
                serious << line;
        QVERIFY2(serious.isEmpty(), qPrintable(serious.join(u'\n')));
        // The exit code is checked after the tags, so a failure first lists the lines that caused
        // it.
        QCOMPARE(code, 0);
    }

    // Everything lives under /usr, where the package manager owns it.
    void nothingOutsideUsr()
    {
        for (const char *package : {"tessaline", "tessaline-split"}) {
            const QStringList list = paths(package);
            QVERIFY(!list.isEmpty());
            for (const QString &path : list)
                QVERIFY2(path == "./" || path.startsWith("./usr/"), qPrintable(path));
        }
    }

    // The autopkgtest scripts, run as autopkgtest runs them, against the
    // programs the packages hold (unpacked, not installed: the programs find
    // their data beside themselves in ../share/tessaline).
    void autopkgtests_data()
    {
        QTest::addColumn<QString>("test");
        // Each test name follows a Tests: field at the start of a line in debian/tests/control;
        // each name becomes one row.
        QFile control(QStringLiteral(TESSALINE_SOURCE_DIR "/debian/tests/control"));
        QVERIFY(control.open(QIODevice::ReadOnly));
        const QRegularExpression name(QStringLiteral("^Tests:\\s*(\\S+)"),
                                      QRegularExpression::MultilineOption);
        for (auto it = name.globalMatch(QString::fromUtf8(control.readAll())); it.hasNext();) {
            const QString test = it.next().captured(1);
            QTest::newRow(qPrintable(test)) << test;
        }
    }
    void autopkgtests()
    {
        QFETCH(QString, test);
        QTemporaryDir scratch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The unpacked programs come first on PATH, so the scripts run them rather than any other
        // copy.
        environment.insert("PATH", m_root.filePath("usr/bin") + u':' + environment.value("PATH"));
        // The scratch folder the scripts may write to, removed together with scratch.
        environment.insert("AUTOPKGTEST_TMP", scratch.path());
        // Unset, so a platform chosen for this test run does not reach the scripts.
        environment.remove("QT_QPA_PLATFORM");
        int code = -1;
        const QString printed = output(QStringLiteral(TESSALINE_SOURCE_DIR "/debian/tests/") + test,
                                       {}, &code, environment);
        // The script's output is shown whether it passes or not.
        qInfo().noquote() << test << printed;
        QCOMPARE(code, 0);
    }
};

// No GUI in this process; the packaged programs run in their own processes.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
