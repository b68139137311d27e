// SPDX-License-Identifier: GPL-3.0-or-later
// The run's progress goes by the audio the files hold: a file whose header
// claims too little weighs on the bar what its frames hold once they are
// counted, and no piece is told as "N of M" with N past M.

#include "audio_fixtures.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/tools/duration_probe.h"
#include "flac_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

class TestSplitProgress : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_understated; // 12 s, its header claims 6 s
    QString m_right;       // 12 s

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        m_understated = m_dir.filePath("understated.flac");
        QVERIFY(fixtures::makeTone(m_understated, 12));
        QVERIFY(fixtures::setHeaderTotal(m_understated, 6 * 44100));
        m_right = m_dir.filePath("right.flac");
        QVERIFY(fixtures::makeTone(m_right, 12));
    }

    void barWeighsWhatTheFramesHold_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<qint64>("parts"); // 0: every 0:05, planned by the header
        QTest::addColumn<int>("pieces");   // of the first file
        for (const bool copy : {false, true}) {
            const char *mode = copy ? "copy" : "re-encode";
            QTest::addRow("4 parts, counted, %s", mode) << copy << qint64(4) << 4;
            QTest::addRow("every 0:05, by the header, %s", mode) << copy << qint64(0) << 3;
        }
    }
    void barWeighsWhatTheFramesHold()
    {
        QFETCH(bool, copy);
        QFETCH(qint64, parts);
        QFETCH(int, pieces);
        const QString out = m_dir.filePath(QString("out-%1-%2").arg(copy).arg(parts));
        QVERIFY(QDir().mkpath(out));
        PathListInput files({m_understated, m_right});
        QList<SplitProgress> reports;
        QList<QPair<qint64, qint64>> started; // piece, count, of the first file
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [out] { return out; };
        io.copyFrames = [copy] { return copy; };
        io.workers = 1;
        io.flacOptions.parts = parts;
        io.progressed = [&reports](const SplitProgress &now) { reports << now; };
        io.pieceStarted = [&started, &reports](qint64 number, qint64 count) {
            if (reports.isEmpty() || reports.constLast().file == 1)
                started << qMakePair(number, count);
        };
        SplitJob job(io);
        const SplitResult result = job.run();
        QCOMPARE(result.outcome, SplitResult::Outcome::Done);

        // Every piece told, in order, never past its count.
        QCOMPARE(started.size(), pieces);
        for (qsizetype i = 0; i < started.size(); ++i) {
            QCOMPARE(started.at(i).first, qint64(i + 1));
            if (started.at(i).second > 0)
                QVERIFY2(started.at(i).first <= started.at(i).second,
                         qPrintable(QString("piece %1 of %2")
                                        .arg(started.at(i).first)
                                        .arg(started.at(i).second)));
        }
        if (parts > 0)
            QCOMPARE(started.constLast().second, parts);

        const auto firstOfFile = [&reports](int file) {
            for (const SplitProgress &report : reports)
                if (report.file == file)
                    return report;
            return SplitProgress();
        };
        QCOMPARE(firstOfFile(2).file, 2);
        double lastFraction = 0;
        for (const SplitProgress &report : reports) {
            QVERIFY(report.runFraction <= 1.0);
            lastFraction = report.runFraction;
        }
        QCOMPARE(lastFraction, 1.0);
        if (parts == 0)
            return;
        // Counted: the first file weighs its 12 s, half of the run.
        SplitProgress lastOfFirst;
        for (const SplitProgress &report : reports)
            if (report.file == 1)
                lastOfFirst = report;
        QCOMPARE(lastOfFirst.fileSeconds, 12.0);
        QCOMPARE(firstOfFile(2).runFraction, 0.5);
    }
};

QTEST_GUILESS_MAIN(TestSplitProgress)
#include "test_split_progress.moc"
