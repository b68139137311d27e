// SPDX-License-Identifier: GPL-3.0-or-later
// One SplitJob run twice, as the window runs its job on every press of
// "Start Splitting": what failed in the first run must not follow into the
// second.

#include "audio_fixtures.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/tools/duration_probe.h"
#include "flac_fixtures.h"
#include "recording_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tessaline;

class TestSplitJobRerun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_first;  // 10 s
    QString m_second; // 7 s
    QString m_out;

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        qunsetenv("TESSALINE_FFMPEG");
        m_first = m_dir.filePath("first.flac");
        m_second = m_dir.filePath("second.flac");
        QVERIFY(fixtures::makeTone(m_first, 10));
        QVERIFY(fixtures::makeTone(m_second, 7));
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    // A run killed while writing leaves its partial files behind, unlocked:
    // the next run into the folder removes them and says so. A partial file
    // whose lock is held (a run still writing it) and files that are no
    // partial piece of this program stay.
    void staleHalfPiecesAreRemoved()
    {
        const QStringList stale{".first-0001.flac.AbC123.partial", ".x.flac.zzzzzz.partial"};
        const QStringList kept{".held.flac.Q1w2E3.partial", ".first-0001.partial.flac",
                               "notes.partial", ".short.partial"};
        for (const QString &name : stale + kept)
            QVERIFY(fixtures::writeAll(m_out + u'/' + name, "half"));
        const int held = ::open(QFile::encodeName(m_out + u'/' + kept[0]).constData(), O_RDWR);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        RecordingSink messages;
        PathListInput files({m_first});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.messages = &messages;
        SplitJob job(io);
        const SplitResult result = job.run();
        ::close(held);
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        QCOMPARE(result.checks.filter("unfinished").size(), 1);
        QCOMPARE(result.checks.filter("unfinished").constFirst(),
                 "2 unfinished pieces left in " + m_out +
                     " by an earlier run that was killed were removed.");
        QStringList expected = kept + QStringList{"first-0001.flac", "first-0002.flac"};
        expected.sort();
        QStringList present =
            QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        present.sort();
        QCOMPARE(present, expected);
    }

    // A failed file and a failed piece: each is counted and named once, in
    // the run where it happened.
    void secondRunReportsOnlyItsOwnFailures_data()
    {
        QTest::addColumn<QString>("firstInput");
        QTest::addColumn<bool>("pieceInTheWay");
        QTest::addColumn<int>("filesFailed");
        QTest::addColumn<int>("piecesFailed");
        QTest::newRow("missing file") << "missing.flac" << false << 1 << 0;
        // Found before any audio is read: the file fails whole, no piece is tried.
        QTest::newRow("piece already there") << "first.flac" << true << 1 << 0;
    }

    void secondRunReportsOnlyItsOwnFailures()
    {
        QFETCH(QString, firstInput);
        QFETCH(bool, pieceInTheWay);
        QFETCH(int, filesFailed);
        QFETCH(int, piecesFailed);
        if (pieceInTheWay) {
            QFile old(m_out + "/first-0001.flac");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an old piece");
        }

        RecordingSink messages;
        RecordingBar bar;
        RecordingPointer pointer;
        PathListInput files({m_dir.filePath(firstInput)});
        SplitJobIo io;
        io.files = &files;
        io.interval = [&messages] {
            return SplitInterval::fromMenuIndex(0, messages); // " Split Every 0:05"
        };
        io.outputFolder = [this] { return m_out; };
        io.askTime = [](const QString &, const QString &) { return QString(); };
        io.progress = &bar;
        io.messages = &messages;
        io.pointer = &pointer;
        SplitJob job(io);

        const SplitResult first = job.run();
        QCOMPARE(int(first.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(first.filesFailed, filesFailed);
        QCOMPARE(first.piecesFailed, piecesFailed);

        files.paths() = QStringList{m_second};
        messages.infos.clear();
        const SplitResult second = job.run();
        QCOMPARE(int(second.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(second.filesFailed, 0);
        QCOMPARE(second.piecesFailed, 0);
        QCOMPARE(second.piecesWritten, 2);
        QCOMPARE(second.summary, QString("Done."));
        QCOMPARE(messages.infos, QStringList{"Done."});
        QVERIFY(QFile::exists(m_out + "/second-0001.flac"));
        QVERIFY(QFile::exists(m_out + "/second-0002.flac"));
    }
};

QTEST_GUILESS_MAIN(TestSplitJobRerun)
#include "test_split_job_rerun.moc"
