// SPDX-License-Identifier: GPL-3.0-or-later
// The window's stop signals: the first one closes the window (the run stops
// as when the user closes it); should the window not close, a second one ends
// the program at once.

#include <QProcess>
#include <QTest>
#include <csignal>

class TestStopSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondSignalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void secondSignalEndsTheProgram()
    {
        QFETCH(int, signal);
        QProcess process;
        process.start(QStringLiteral(TESSALINE_STUBBORN_WINDOW), QStringList());
        QByteArray printed;
        QTRY_VERIFY_WITH_TIMEOUT((printed += process.readAllStandardOutput()) == "ready\n" ||
                                     process.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(process.state(), QProcess::Running);

        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForReadyRead(5000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("close refused\n"));
        QVERIFY2(!process.waitForFinished(300), "the first signal ended the program");

        ::kill(pid_t(process.processId()), signal);
        QVERIFY2(process.waitForFinished(3000), "the second signal did not end the program");
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStopSignals)
#include "test_stop_signals.moc"
