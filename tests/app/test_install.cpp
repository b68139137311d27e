// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/samples/sample_snapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

// The application id that names the desktop entry, the metainfo and the icons; files in data/
// whose names start with it plus a dot are desktop integration, not program data.
const QString AppId = QStringLiteral("org.vorundel.Tessaline");

// Sorted by name with hidden files included; in this order they are expected in the probe's output
// and in the recorded snapshot.
QStringList shippedSampleNames()
{
    return QDir(QStringLiteral(TESSALINE_SOURCE_DIR "/data/Samples"))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The program's own data files in data/ (samples, pointers, skin), relative to
// it; the desktop integration files there (menu entry, icons, manual pages,
// shell completion) go elsewhere.
QStringList programDataFiles()
{
    const QDir data(QStringLiteral(TESSALINE_SOURCE_DIR "/data"));
    QStringList files;
    // Walks every subfolder, so nested files come back as relative paths such as Samples/<name>.
    QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = data.relativeFilePath(it.next());
        // CMakeLists.txt and the integration files are dropped; everything that remains must land
        // under share/tessaline/ in each install.
        if (relative == "CMakeLists.txt" || relative.startsWith("icons/") ||
            relative.startsWith("man/") || relative.startsWith("completion/") ||
            relative.startsWith("debian/") || relative.startsWith(AppId + u'.'))
            continue;
        files << relative;
    }
    // Sorting keeps the generated rows of standardPlaces in a stable order.
    files.sort();
    return files;
}

// "WIDTHxHEIGHT" from a PNG file's header, "" when it is no PNG.
QString pngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A PNG starts with its fixed 8-byte signature and then the IHDR chunk, whose type sits at
    // 12..15, its width at 16 and its height at 20, each four bytes big-endian; anything shorter
    // or different gives "".
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    // Folds four bytes from high to low: the bytes 00 00 01 00 give 256.
    const auto bigEndian = [&head](int at) {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(head.at(at + i));
        return value;
    };
    // A 64 by 64 icon gives "64x64", the same text as the folder it should sit in.
    return QString::number(bigEndian(16)) + u'x' + QString::number(bigEndian(20));
}

} // namespace

// `cmake --install` into a temporary DESTDIR, then the installed layout and
// the installed programs are checked where they landed.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // Installs the same build twice, into destdir0 for /usr and destdir1 for /opt/tessaline;
        // the number is the size of m_roots before that prefix is added.
        for (const QString &prefix : {QStringLiteral("/usr"), QStringLiteral("/opt/tessaline")}) {
            const QString destdir = m_temp.path() + "/destdir" + QString::number(m_roots.size());
            QProcess install;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DESTDIR"), destdir);
            install.setProcessEnvironment(env);
            install.setProcessChannelMode(QProcess::MergedChannels);
            // With DESTDIR set, cmake places the files under DESTDIR followed by the prefix, so
            // each tree keeps that prefix's own layout.
            install.start(QStringLiteral(TESSALINE_CMAKE_COMMAND),
                          {"--install", TESSALINE_BUILD_DIR, "--prefix", prefix});
            // The install gets two minutes; a timeout or a failure stops the setup before any test
            // slot runs.
            QVERIFY(install.waitForFinished(120000));
            // Merged channels make the install's output and errors together the failure message.
            QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                     install.readAll().constData());
            m_roots.insert(prefix, destdir + prefix);
        }
        // Setup fails unless the source's Samples folder holds at least three files.
        QVERIFY(shippedSampleNames().size() >= 3);
    }

    void standardPlaces_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        // Every file is expected under both prefixes; a row name joins prefix and path, such as
        // "/usr bin/tessaline".
        for (const char *prefix : {"/usr", "/opt/tessaline"}) {
            const auto row = [&](const QString &path, bool executable) {
                QTest::addRow("%s %s", prefix, qPrintable(path)) << prefix << path << executable;
            };
            row("bin/tessaline", true);
            row("bin/tessaline-split", true);
            row("share/applications/" + AppId + ".desktop", false);
            row("share/metainfo/" + AppId + ".metainfo.xml", false);
            row("share/icons/hicolor/scalable/apps/" + AppId + ".svg", false);
            for (const char *size : {"48x48", "64x64", "128x128", "256x256"})
                row(QString("share/icons/hicolor/%1/apps/").arg(size) + AppId + ".png", false);
            row("share/man/man1/tessaline.1.gz", false);
            row("share/man/man1/tessaline-split.1.gz", false);
            row("share/doc/tessaline/copyright", false);
            row("share/doc/tessaline/changelog.gz", false);
            // Each program data file gets its own row, so the rows grow with the contents of
            // data/.
            for (const QString &file : programDataFiles())
                row("share/tessaline/" + file, false);
        }
    }

    void standardPlaces()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, path);
        QFETCH(bool, executable);
        // The prefix selects the DESTDIR root that initTestCase recorded.
        const QFileInfo installed(m_roots.value(prefix) + u'/' + path);
        QVERIFY2(installed.isFile(), qPrintable(installed.filePath()));
        // Only the two programs may be executable; a data file with an execute bit fails as well.
        QCOMPARE(installed.isExecutable(), executable);
        // Program data is compared by size with the source file and with the copy in the build's
        // bin folder.
        if (path.startsWith("share/tessaline/")) {
            const QString relative = path.mid(QStringLiteral("share/tessaline/").size());
            const qint64 size =
                QFileInfo(QStringLiteral(TESSALINE_SOURCE_DIR "/data/") + relative).size();
            QCOMPARE(installed.size(), size);
            // The built program finds the same file beside itself.
            QCOMPARE(QFileInfo(QStringLiteral(TESSALINE_BIN_DIR "/") + relative).size(), size);
        }
    }

    // The installed program looks beside itself, finds no samples there, and
    // takes them from ../share/tessaline/.
    void installedProgramFindsItsSamples_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("/usr") << "/usr";
        QTest::newRow("/opt/tessaline") << "/opt/tessaline";
    }

    void installedProgramFindsItsSamples()
    {
        QFETCH(QString, prefix);
        const QString root = m_roots.value(prefix);
        const QString probe = root + "/bin/tessaline_data_probe";
        // QFile::copy does not overwrite, so a probe left by an earlier run is removed first.
        QFile::remove(probe);
        QVERIFY(QFile::copy(QStringLiteral(TESSALINE_PROBE), probe));
        // Adds the owner's execute bit so the copy can be started.
        QVERIFY(QFile::setPermissions(probe, QFile::permissions(probe) | QFile::ExeOwner));

        QProcess run;
        run.start(probe, {});
        QVERIFY(run.waitForFinished(30000));
        // Removed before any comparison, so a failing check leaves no probe in the installed tree.
        QFile::remove(probe);
        const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n');
        // The probe prints the samples folder first and the snapshot text second; fewer lines show
        // its error output instead.
        QVERIFY2(lines.size() >= 2, run.readAllStandardError().constData());

        // canonicalFilePath is empty for a path that does not exist, which the next check catches.
        const QString samples = QFileInfo(root + "/share/tessaline/Samples").canonicalFilePath();
        QVERIFY(!samples.isEmpty());
        QCOMPARE(lines.at(0), samples);
        QStringList expected;
        for (const QString &name : shippedSampleNames())
            expected << samples + u'/' + name;
        // The expected snapshot is the full sample paths joined with "|", in the order of
        // shippedSampleNames.
        QCOMPARE(lines.at(1), expected.join(u'|'));
    }

    // The real installed window program, started with fresh settings, records
    // the installed samples at its first start.
    void installedWindowRecordsItsSamples()
    {
        const QString root = m_roots.value("/usr");
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen lets the window start without a display; XDG_CONFIG_HOME points the settings
        // at an empty folder, so the start counts as the first.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(root + "/bin/tessaline", {});
        QVERIFY(program.waitForStarted());

        // The INI file where the test expects the program's settings under the fresh config home.
        const QString ini = config.path() + "/Vorundel.ini";
        const auto snapshot = [&] {
            // A new QSettings on each call rereads the file that the running program writes.
            return QSettings(ini, QSettings::IniFormat).value("Tessaline/Snapshot");
        };
        // Waits for the first start to happen, not for a speed.
        QTRY_VERIFY_WITH_TIMEOUT(snapshot().isValid(), 60000);
        // Killed once the snapshot exists; the window would otherwise keep running.
        program.kill();
        program.waitForFinished();

        const QString samples = QFileInfo(root + "/share/tessaline/Samples").canonicalFilePath();
        QStringList expected;
        for (const QString &name : shippedSampleNames())
            expected << samples + u'/' + name;
        // The stored value is scrambled; unscrambling it with SnapshotKey must give the same
        // joined path list the probe prints.
        QCOMPARE(unscrambleText(snapshot().toString(), QString::fromLatin1(SnapshotKey)),
                 expected.join(u'|'));
    }

    // The desktop entry starts the installed program and shows the installed icon.
    void desktopEntryNamesInstalledFiles()
    {
        const QString root = m_roots.value("/usr");
        // A desktop entry has an INI-like layout, so QSettings can read its "Desktop Entry" group.
        QSettings entry(root + "/share/applications/" + AppId + ".desktop", QSettings::IniFormat);
        entry.beginGroup("Desktop Entry");
        // Exec is taken as a plain name under bin/; a full path or added arguments would fail this
        // check.
        QVERIFY(QFileInfo(root + "/bin/" + entry.value("Exec").toString()).isExecutable());
        QCOMPARE(entry.value("Icon").toString(), AppId);

        // Icon themes take a picture's size from its folder: a PNG of another
        // size there is scaled or passed over by the menus.
        QDirIterator it(root + "/share/icons/hicolor", {AppId + ".png"}, QDir::Files,
                        QDirIterator::Subdirectories);
        int pictures = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            // The folder two levels above the file: 64x64 for hicolor/64x64/apps/<id>.png.
            const QString folderSize = QFileInfo(QFileInfo(path).path()).dir().dirName();
            QCOMPARE(pngSize(path), folderSize);
            ++pictures;
        }
        // At least one PNG must be found, so the loop checked something.
        QVERIFY(pictures > 0);

        // The metainfo names the installed desktop entry as the program to start.
        QFile metainfo(root + "/share/metainfo/" + AppId + ".metainfo.xml");
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        // Looks for the exact launchable element in the file's raw bytes.
        QVERIFY(metainfo.readAll().contains(
            QString("<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>")
                .toUtf8()));
    }

    void validatorsAccept_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{}
                                       << "share/applications/" + AppId + ".desktop";
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--pedantic", "--no-net"}
                                  << "share/metainfo/" + AppId + ".metainfo.xml";
    }

    void validatorsAccept()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        // A missing validator skips the row instead of failing it.
        const QString path = QStandardPaths::findExecutable(tool);
        if (path.isEmpty())
            QSKIP(qPrintable(tool + " is not installed"));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        // The installed file under the /usr tree is appended after the tool's own arguments.
        check.start(path, arguments << m_roots.value("/usr") + u'/' + file);
        QVERIFY(check.waitForFinished(60000));
        const QByteArray output = check.readAll();
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
                 output.constData());
        // For desktop-file-validate even a passing run must print nothing, so hints and warnings
        // fail as well.
        if (tool == "desktop-file-validate")
            QVERIFY2(output.trimmed().isEmpty(), output.constData()); // no warnings either
    }

private:
    // Removed together with both installed trees when the test object is destroyed.
    QTemporaryDir m_temp;
    QMap<QString, QString> m_roots; // prefix -> DESTDIR + prefix
};

// No GUI in this process; the window program is started as a separate process.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
