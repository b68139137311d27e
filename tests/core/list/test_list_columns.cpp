// SPDX-License-Identifier: GPL-3.0-or-later
// The list's columns after the file's own: its length (from the header, off
// the user-interface thread, then as counted), how many pieces its plan
// makes, how it is cut, and what the last run made of it. Real files made
// by ffmpeg, read by libFLAC's header code and MediaInfo.

#include "core/list/file_facts.h"
#include "core/list/file_list.h"
#include "core/list/list_columns.h"
#include "core/tools/duration_probe.h"

#include "audio_fixtures.h"
#include "flac_fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::FilePlan)

namespace {

QString cell(const FileList &list, int row, int column)
{
    return list.data(list.index(row, column), Qt::DisplayRole).toString();
}

QStringList rowCells(const FileList &list, int row)
{
    QStringList cells;
    for (int column = LengthColumn; column < ListColumnCount; ++column)
        cells << cell(list, row, column);
    return cells;
}

// Waits for the list's facts to arrive as the window would: by its signal.
bool settle(FileList &list)
{
    list.facts()->waitUntilIdle();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestListColumns : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_flac;  // 95 s
    QString m_album; // 12 s with a cue sheet of three tracks beside it
    QString m_wav;   // 61.5 s, not FLAC

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        m_flac = m_dir.filePath("Long name of a talk.flac");
        QVERIFY(fixtures::makeTone(m_flac, 95));
        m_album = m_dir.filePath("Album.flac");
        QVERIFY(fixtures::makeTone(m_album, 12));
        QVERIFY(fixtures::writeAll(m_dir.filePath("Album.cue"),
                                   "FILE \"Album.wav\" WAVE\n"
                                   "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 00:04:00\n"
                                   "TRACK 03 AUDIO\nINDEX 01 00:09:00\n"));
        m_wav = m_dir.filePath("Voice.wav");
        QVERIFY(fixtures::makeTone(m_wav, 61.5));
    }

    void headers()
    {
        FileList list;
        QCOMPARE(list.columnCount(), int(ListColumnCount));
        QStringList titles;
        for (int column = 0; column < ListColumnCount; ++column)
            titles << list.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, QStringList({"FLAC File(s)", "Length", "Pieces", "Cut", "Result"}));
    }

    // Length, Pieces and Cut of a FLAC file, a cue album and other audio,
    // under the window's options of each kind.
    void columnsOfEachFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FilePlan>("plan");
        QTest::addColumn<QStringList>("cells");
        const FilePlan every = windowPlan(30, FlacPlanOptions());
        FilePlan cue = every;
        cue.options.kind = FlacPlanKind::CueTracks;
        FilePlan parts = every;
        parts.options.parts = 4;
        FilePlan joined = every;
        joined.options.minLastSeconds = 10; // 95 s: the last 5 s join the third piece
        QTest::newRow("flac, every 0:30")
            << "flac" << every << QStringList{"1:35", "4", "every 0:30", ""};
        QTest::newRow("flac, short last joined")
            << "flac" << joined << QStringList{"1:35", "3", "every 0:30", ""};
        QTest::newRow("flac, parts")
            << "flac" << parts << QStringList{"1:35", "4", "4 equal parts", ""};
        QTest::newRow("flac, cue kind, no sheet")
            << "flac" << cue << QStringList{"1:35", "4", "every 0:30", ""};
        QTest::newRow("album, cue kind")
            << "album" << cue << QStringList{"0:12", "3", "3 cue tracks", ""};
        QTest::newRow("album, every 0:30")
            << "album" << every << QStringList{"0:12", "1", "every 0:30", ""};
        QTest::newRow("wav, every 0:30")
            << "wav" << every << QStringList{"1:02", "3", "every 0:30", ""};
        QTest::newRow("wav, asked") << "wav" << windowPlan(0, FlacPlanOptions())
                                    << QStringList{"1:02", "asked", "every X (asked)", ""};
        QTest::newRow("wav, parts")
            << "wav" << parts << QStringList{"1:02", "0", "not cut: not a FLAC file", ""};
    }
    void columnsOfEachFile()
    {
        QFETCH(QString, file);
        QFETCH(FilePlan, plan);
        QFETCH(QStringList, cells);
        const QString path = file == "flac" ? m_flac : file == "album" ? m_album : m_wav;
        FileList list;
        list.setDefaultPlan(plan);
        QSignalSpy changed(&list, &FileList::dataChanged);
        list.add(path);
        // Nothing is read on the caller's thread: the row is there at once,
        // its facts follow.
        QCOMPARE(cell(list, 0, FileColumn), path);
        QVERIFY(settle(list));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(rowCells(list, 0), cells);
    }

    // The header's claim first, the counted samples once a plan counted
    // them; a changed file is read again.
    void countedLengthReplacesTheHeaders()
    {
        FileList list;
        list.setDefaultPlan(windowPlan(30, FlacPlanOptions()));
        list.add(m_flac);
        QVERIFY(settle(list));
        QCOMPARE(list.data(list.index(0, LengthColumn), Qt::ToolTipRole).toString(),
                 "As the file's header says");
        list.noteCountedLength(m_flac, 44100 * 125, 44100);
        QCoreApplication::processEvents();
        QCOMPARE(cell(list, 0, LengthColumn), "2:05");
        QCOMPARE(cell(list, 0, PiecesColumn), "5");
        QCOMPARE(list.data(list.index(0, LengthColumn), Qt::ToolTipRole).toString(),
                 "Counted from the audio's frames");
        // The same file added again keeps what was counted.
        list.add(m_flac);
        QVERIFY(settle(list));
        QCOMPARE(cell(list, 1, LengthColumn), "2:05");
    }

    void resultOfARun_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << int(SplitFileOutcome::State::Whole) << "12 of 12 written";
        QTest::newRow("incomplete")
            << int(SplitFileOutcome::State::Incomplete) << "10 of 12 written; failed: disk full";
        QTest::newRow("skipped") << int(SplitFileOutcome::State::Skipped) << "failed: disk full";
        QTest::newRow("stopped") << int(SplitFileOutcome::State::Stopped)
                                 << "stopped: 10 of 12 written";
    }
    void resultOfARun()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        SplitFileOutcome outcome;
        outcome.input = m_flac;
        outcome.state = SplitFileOutcome::State(state);
        outcome.planned = 12;
        outcome.written = outcome.state == SplitFileOutcome::State::Whole ? 12 : 10;
        outcome.failed = 12 - outcome.written;
        outcome.reason = "disk full";
        FileList list;
        list.addPaths({m_flac, m_wav, m_flac});
        list.setRunResult(m_flac, listResultText(outcome));
        QCOMPARE(cell(list, 0, ResultColumn), text);
        QCOMPARE(cell(list, 1, ResultColumn), QString());
        QCOMPARE(cell(list, 2, ResultColumn), text);
        list.clearRunResults();
        QCOMPARE(cell(list, 0, ResultColumn), QString());
    }

    // A thousand rows added at once: every row is read and told, the last
    // as the first.
    void factsArriveInBatches()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 1000; ++i) {
            paths << dir.filePath(QStringLiteral("%1.flac").arg(i));
            QVERIFY(QFile::link(m_album, paths.constLast()));
        }
        FileList list;
        QSignalSpy batches(list.facts(), &FileFactsReader::factsReady);
        list.addPaths(paths);
        QVERIFY(settle(list));
        int told = 0;
        for (const QList<QVariant> &batch : batches)
            told += int(batch.at(0).toStringList().size());
        QCOMPARE(told, 1000);
        QCOMPARE(cell(list, 999, LengthColumn), "0:12");
    }
};

QTEST_GUILESS_MAIN(TestListColumns)
#include "test_list_columns.moc"
