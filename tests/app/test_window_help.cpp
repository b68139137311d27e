// SPDX-License-Identifier: GPL-3.0-or-later
// `tessaline --help` and `--version` answer on stdout without a window: with
// no display at all and no platform plugin named, a window could not open.
// Without them, no display is said in one line, and arguments the window does
// not take are refused as the command line refuses them.

#include <QProcess>
#include <QTest>

// Each test starts the tessaline binary with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM taken
// out of its environment, so a window can only open where a row sets the platform again.
class TestWindowHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start"); // of stdout
        QTest::addColumn<QString>("part");  // anywhere in stdout
        QTest::newRow("help") << QStringList{"--help"} << "Usage: tessaline [QT-OPTION]...\n"
                              << "--help-all";
        QTest::newRow("help, short") << QStringList{"-h"} << "Usage: tessaline"
                                     << "tessaline-split";
        // Qt's options, as --help promises.
        QTest::newRow("help with Qt's options") << QStringList{"--help-all"} << "Usage: tessaline"
                                                << "-platform NAME";
        // TESSALINE_VERSION is joined to the literal at compile time, so stdout must begin with
        // exactly that line. An empty part column checks nothing, since every string contains the
        // empty string.
        QTest::newRow("version") << QStringList{"--version"} << "tessaline " TESSALINE_VERSION "\n"
                                 << "";
        QTest::newRow("version, short") << QStringList{"-v"} << "tessaline " TESSALINE_VERSION "\n"
                                        << "";
        // A Qt option and its value placed ahead of --help must not stop help from being answered.
        QTest::newRow("help after a Qt option")
            << QStringList{"-style", "fusion", "--help"} << "Usage: tessaline"
            << "";
    }
    void answersWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        QFETCH(QString, part);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three are removed, so no display is inherited from the machine running the tests,
        // and with no platform named Qt cannot fall back to one that needs none.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSALINE_BIN_DIR "/tessaline"), arguments);
        // Waits at most 30 s, so a binary that hangs fails the row rather than the whole run.
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // When the exit code is not 0, stderr becomes the failure message, which shows why the
        // binary failed.
        QVERIFY2(process.exitCode() == 0, err.constData());
        QVERIFY2(out.startsWith(start), qPrintable(out));
        QVERIFY2(out.contains(part), qPrintable(out));
        // Stderr must be wholly empty, so even a warning about the missing display fails the row.
        QCOMPARE(err, QByteArray());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err"); // all of stderr
        const QString tryHelp = "Try 'tessaline --help' for more information.\n";
        const QString noDisplay = "tessaline: cannot open a window: no display could be reached "
                                  "(is DISPLAY or WAYLAND_DISPLAY set? tessaline-split cuts "
                                  "without one)\n";
        // With no platform and no display the binary exits 1 with the single noDisplay line, and
        // it does the same when only a Qt option is given.
        QTest::newRow("no display") << "" << QStringList{} << 1 << noDisplay;
        QTest::newRow("no display, a Qt option")
            << "" << QStringList{"-style", "fusion"} << 1 << noDisplay;
        // These rows name the offscreen platform, so a window could be made; the failure then has
        // to come from the arguments, with exit code 2 and the tryHelp line.
        QTest::newRow("unknown option") << "offscreen" << QStringList{"--bogus"} << 2
                                        << "tessaline: unknown option '--bogus'\n" + tryHelp;
        QTest::newRow("unknown option after a Qt option")
            << "offscreen" << QStringList{"-style", "fusion", "-x"} << 2
            << "tessaline: unknown option '-x'\n" + tryHelp;
        // A bare file name is refused as an unexpected argument.
        QTest::newRow("a file") << "offscreen" << QStringList{"song.flac"} << 2
                                << "tessaline: unexpected argument 'song.flac'\n" + tryHelp;
    }
    void refusals()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, err);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        // An empty platform column means the variable stays removed rather than being set to an
        // empty value.
        if (!platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", platform);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSALINE_BIN_DIR "/tessaline"), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The whole of stderr is compared, not a part of it, so any extra line fails the row.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), err);
        QCOMPARE(process.exitCode(), code);
        // A refusal writes nothing on stdout.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestWindowHelp)
#include "test_window_help.moc"
