// SPDX-License-Identifier: GPL-3.0-or-later
// The list grows while a run works on it: what is added is split in the same
// run, or named in its closing message, never left out under "Done.".

#include "audio_fixtures.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/tools/duration_probe.h"
#include "recording_sink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

class TestSplitJobGrowing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_out;

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        qunsetenv("TESSALINE_FFMPEG");
        QVERIFY(fixtures::makeTone(m_dir.filePath("first.flac"), 7));
        QVERIFY(fixtures::makeTone(m_dir.filePath("second.flac"), 7));
        QVERIFY(fixtures::makeTone(m_dir.filePath("third.wav"), 7));
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    // Files are added when the run starts its first file; the FLAC cutter's
    // plan options (here: numbers in the tags) are followed for FLAC files
    // and refused, by name, for other audio, which ffmpeg would cut by the
    // interval alone.
    void addedFilesAreSplitInTheSameRun_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("failed"); // "" when the run is "Done."
        QTest::newRow("a FLAC file") << QStringList{"second.flac"} << false
                                     << QStringList{"first-0001.flac", "first-0002.flac",
                                                    "second-0001.flac", "second-0002.flac"}
                                     << "";
        QTest::newRow("audio for ffmpeg")
            << QStringList{"third.wav"} << false
            << QStringList{"first-0001.flac", "first-0002.flac", "third-0001.wav", "third-0002.wav"}
            << "";
        QTest::newRow("audio for ffmpeg, FLAC-only options")
            << QStringList{"third.wav"} << true << QStringList{"first-0001.flac", "first-0002.flac"}
            << "third.wav";
        QTest::newRow("a file that is not there")
            << QStringList{"missing.flac", "second.flac"} << false
            << QStringList{"first-0001.flac", "first-0002.flac", "second-0001.flac",
                           "second-0002.flac"}
            << "missing.flac";
    }
    void addedFilesAreSplitInTheSameRun()
    {
        QFETCH(QStringList, added);
        QFETCH(bool, numbered);
        QFETCH(QStringList, pieces);
        QFETCH(QString, failed);
        RecordingSink messages;
        RecordingBar bar;
        RecordingPointer pointer;
        PathListInput files({m_dir.filePath("first.flac")});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.progress = &bar;
        io.messages = &messages;
        io.pointer = &pointer;
        io.flacOptions.number = numbered;
        SplitJob job(io);
        QObject::connect(&job, &SplitJob::fileStarted, [&](int index, int, const QString &) {
            if (index == 1)
                for (const QString &name : added)
                    files.paths() << m_dir.filePath(name);
        });
        const SplitResult result = job.run();

        QCOMPARE(fixtures::filesIn(m_out), pieces);
        if (failed.isEmpty()) {
            QCOMPARE(result.summary, QString("Done."));
            QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        } else {
            QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
            QCOMPARE(result.filesFailed, 1);
            QVERIFY2(result.summary.contains(failed), qPrintable(result.summary));
            // Of all the files the list came to hold.
            QVERIFY2(result.summary.contains(QStringLiteral(" of %1 files").arg(1 + added.size())),
                     qPrintable(result.summary));
        }
        QCOMPARE(bar.text(), QString("Progress Bar"));
    }

    // Files still on their way when the run reaches the end of the list (a
    // folder scan not yet done) are waited for and split.
    void filesOnTheirWayAreWaitedFor()
    {
        RecordingSink messages;
        RecordingBar bar;
        RecordingPointer pointer;
        PathListInput files({m_dir.filePath("first.flac")});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.progress = &bar;
        io.messages = &messages;
        io.pointer = &pointer;
        int asked = 0;
        io.moreFilesComing = [&] {
            // Still coming at the first question; there at the third.
            if (++asked == 3)
                files.paths() << m_dir.filePath("second.flac");
            return asked < 3;
        };
        SplitJob job(io);
        const SplitResult result = job.run();
        QCOMPARE(result.summary, QString("Done."));
        QCOMPARE(fixtures::filesIn(m_out), QStringList({"first-0001.flac", "first-0002.flac",
                                                        "second-0001.flac", "second-0002.flac"}));
        // Asked again once the added file is done: nothing more came.
        QCOMPARE(asked, 4);
    }
};

QTEST_GUILESS_MAIN(TestSplitJobGrowing)
#include "test_split_job_growing.moc"
