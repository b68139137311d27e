// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split ended abruptly: killed outright, or signalled while it
// waits on a tool. Neither may leave a tool running, nor keep the program alive.

#include "audio_fixtures.h"
#include "fake_tool.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QString program()
{
    return QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split");
}

// Gone, or a zombie that only waits for its new parent to reap it.
bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// The pid a fake tool wrote, once it has written it.
qint64 waitForPid(const QString &pidFile)
{
    QFile file(pidFile);
    for (int waited = 0; waited < 300; ++waited) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            file.close();
            if (text.endsWith('\n'))
                return text.trimmed().toLongLong();
        }
        QTest::qWait(100);
    }
    return 0;
}

// Ends a tool the test started, whatever became of its parent.
struct ToolReaper
{
    qint64 pid = 0;
    ~ToolReaper()
    {
        if (pid > 0 && !processEnded(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
};

} // namespace

class TestSplitCliKill : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_wav; // 12 s, for the ffmpeg way
    QString m_out;

    QProcessEnvironment withTool(const QString &tool) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("TESSALINE_FFMPEG", tool);
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_wav = m_dir.filePath("tone.wav");
        QVERIFY(fixtures::makeTone(m_wav, 12));
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    // SIGKILL leaves the program no time to stop its ffmpeg: the tool must end
    // with it all the same, not go on writing a piece on its own.
    void toolDiesWithTheProgram()
    {
        QTemporaryDir tools;
        const QString pidFile = tools.filePath("ffmpeg.pid");
        const QString ffmpeg =
            fixtures::writeFakeTool(tools.path(), tools.filePath("calls.log"),
                                    "echo $$ > '" + pidFile + "'; exec sleep 60");
        QProcess process;
        process.setProcessEnvironment(withTool(ffmpeg));
        process.start(program(), {"--every", "0:05", "--out", m_out, m_wav});
        ToolReaper tool{waitForPid(pidFile)};
        QVERIFY2(tool.pid > 0, "the tool never started");
        QVERIFY(!processEnded(tool.pid));

        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(tool.pid), 2000);
    }

    // The program waits on its main thread for a probe that does not answer:
    // the first signal still stops the run there (130), the probe with it.
    void firstSignalStopsAWaitingRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void firstSignalStopsAWaitingRun()
    {
        QFETCH(int, signal);
        QTemporaryDir tools;
        const QString ffmpeg = fixtures::writeFakeTool(tools.path(), tools.filePath("calls.log"),
                                                       fixtures::passToFfmpeg());
        // ffprobe is looked for beside ffmpeg; this one hangs as it reads the input.
        const QString pidFile = tools.filePath("ffprobe.pid");
        QVERIFY(!fixtures::writeFakeTool(tools.path(), tools.filePath("probe.log"),
                                         "echo $$ > '" + pidFile + "'; exec sleep 60",
                                         QStringLiteral("ffprobe"))
                     .isEmpty());
        QProcess process;
        process.setProcessEnvironment(withTool(ffmpeg));
        process.start(program(), {"--every", "0:05", "--out", m_out, m_wav});
        ToolReaper probe{waitForPid(pidFile)};
        QVERIFY2(probe.pid > 0, "the probe never started");

        ::kill(pid_t(process.processId()), signal);
        QVERIFY2(process.waitForFinished(10000), "the first signal did not stop the run");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(probe.pid), 2000);
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSplitCliKill)
#include "test_split_cli_kill.moc"
