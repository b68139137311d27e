// SPDX-License-Identifier: GPL-3.0-or-later
// Cut lists in and out of tessaline-split: Audacity label files given to
// --at-file (cuts at the labels, the labels the pieces' titles), bad label
// files refused by line with nothing cut, and the plan written as a cue
// sheet by --dry-run --write-cue that --cue cuts into the same pieces.

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Starts = QList<quint64>;

namespace {

// Starts are counted in samples at this rate; Total, 12 × 44100 = 529200, is what a dry run's
// lengths and the written pieces of the 12 s tone must sum to.
constexpr quint64 Rate = 44100;
constexpr quint64 Total = 12 * Rate;

} // namespace

// Each test runs tessaline-split in the temporary directory and checks a dry run's plan and the
// pieces it writes against the same expected starts and titles.
class TestSplitCliCutLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Emptied by init before every test and row, so filesIn sees only the current run's pieces.
    QString m_out;

    using Result = tessaline::test::CliResult;

    Result run(const QStringList &arguments) const
    {
        return tessaline::test::runSplitCli(m_dir.path(), arguments);
    }

    // The starts the dry run gives, from its lines' "(N samples)".
    Starts dryRunStarts(const QStringList &options) const
    {
        const Result result = run(options + QStringList{"--dry-run", "--out", "out", "tone.flac"});
        Starts starts;
        quint64 at = 0;
        for (const QString &line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
            starts << at;
            // Takes the text after the last '(' up to its first space: a line ending "(110250
            // samples)" adds 110250 to at, the next piece's start.
            at += line.section(u'(', -1).section(u' ', 0, 0).toULongLong();
        }
        // A failed run, or lengths not summing to the whole input, gives an empty list so the
        // comparison with the expected starts fails.
        return result.code == 0 && at == Total ? starts : Starts{};
    }

    // Each written piece's start (its length summed) and its TITLE.
    void piecesWritten(Starts &starts, QStringList &titles) const
    {
        quint64 at = 0;
        for (const QString &name : fixtures::filesIn(m_out)) {
            const fixtures::Decoded piece = fixtures::decodeFlac(m_out + u'/' + name);
            QVERIFY2(piece.ok && piece.md5Ok, qPrintable(name));
            starts << at;
            at += piece.length();
            titles << fixtures::titleTag(m_out + u'/' + name);
        }
        QCOMPARE(at, Total);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixtures::makeTone(m_dir.filePath("tone.flac"), 12.0, "Tone"));
        m_out = m_dir.filePath("out");
    }

    void init()
    {
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void labelFiles_data()
    {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<Starts>("starts");
        QTest::addColumn<QStringList>("titles"); // "Tone": the input's own
        // Labels whose start equals their end are cut points: 2.5 s is sample 110250, 7 s is
        // 308700; the piece before the first label keeps the input's title.
        QTest::newRow("point labels")
            << QByteArray("2.500000\t2.500000\tTwo\n7.000000\t7.000000\tSeven\n")
            << Starts{0, 110250, 7 * Rate} << QStringList{"Tone", "Two", "Seven"};
        // A region cuts at 132300 and 264600; the piece inside carries its label, the piece after
        // falls back to the input's title.
        QTest::newRow("a region: cut at both ends, titled between")
            << QByteArray("3.000000\t6.000000\tMiddle part\n") << Starts{0, 3 * Rate, 6 * Rate}
            << QStringList{"Tone", "Middle part", "Tone"};
        // A label at 0 adds no cut and no empty piece, only a title; 9.5 s is 9 × 44100 + 22050 =
        // 418950; CRLF ends read like LF.
        QTest::newRow("a label at 0 titles the first piece, CRLF")
            << QByteArray("0.000000\t0.000000\tStart\r\n9.5\t9.5\tEnd\r\n")
            << Starts{0, 9 * Rate + Rate / 2} << QStringList{"Start", "End"};
    }
    void labelFiles()
    {
        QFETCH(QByteArray, labels);
        QFETCH(Starts, starts);
        QFETCH(QStringList, titles);
        QVERIFY(fixtures::writeAll(m_dir.filePath("labels.txt"), labels));
        const QStringList options{"--at-file", "labels.txt"};
        QCOMPARE(dryRunStarts(options), starts);
        const Result result = run(options + QStringList{"--out", "out", "tone.flac"});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        Starts made;
        QStringList madeTitles;
        piecesWritten(made, madeTitles);
        QCOMPARE(made, starts);
        QCOMPARE(madeTitles, titles);
    }

    // One line naming the line and what is wrong; nothing is cut.
    void badLabels_data()
    {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("a word for a time")
            << QByteArray("1\t1\ta\nabc\t2\tb\n") << 2
            << "the labels of --at-file cannot be used: line 2: \"abc\" is not a time in seconds "
               "(12.5)";
        QTest::newRow("a region ending before it starts")
            << QByteArray("1\t1\ta\n\n5\t4\tb\n") << 2
            << "the labels of --at-file cannot be used: line 3: its end 4 is before its start 5";
        // This label parses but lies past the 12 s of audio, so it is refused against the input
        // with exit status 1, not 2.
        QTest::newRow("a label past the audio's end")
            << QByteArray("1\t1\ta\n20\t20\tb\n") << 1
            << "tone.flac: the time 00:00:20 is not before the end of its audio (00:00:12)";
    }
    void badLabels()
    {
        QFETCH(QByteArray, labels);
        QFETCH(int, code);
        QFETCH(QString, message);
        QVERIFY(fixtures::writeAll(m_dir.filePath("bad.txt"), labels));
        const Result result = run({"--at-file", "bad.txt", "--out", "out", "tone.flac"});
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
    }

    // The plan as a cue sheet, then cut by it: the same pieces. Cuts on CD
    // frames give the same samples; a cut between frames is written at the
    // nearest with its exact sample in a REM line.
    void cueRoundTrip_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Starts>("cueStarts"); // where --cue cuts
        QTest::addColumn<QStringList>("indexes");
        // 5 s is 375 CD frames of 1/75 s, so the indexes are whole mm:ss:ff times and --cue cuts
        // at the same samples.
        QTest::newRow("every 5 s, on frames")
            << QStringList{"--every", "0:05"} << Starts{0, 5 * Rate, 10 * Rate}
            << QStringList{"00:00:00", "00:05:00", "00:10:00"};
        // 4.0001 s rounds to sample 176404; CD frames at 44100 Hz are 588 samples, so the nearest
        // boundary is frame 300 (00:04:00, sample 176400), where --cue is expected to cut, 176404
        // surviving only in the REM line.
        QTest::newRow("a label between frames")
            << QStringList{"--at", "4.0001"} << Starts{0, 4 * Rate}
            << QStringList{"00:00:00", "00:04:00"};
    }
    void cueRoundTrip()
    {
        QFETCH(QStringList, options);
        QFETCH(Starts, cueStarts);
        QFETCH(QStringList, indexes);
        const QString sheet = m_dir.filePath("plan.cue");
        // --write-cue refuses to replace an existing sheet (see cueNeverReplaced), so a sheet left
        // by the previous row would fail this one.
        QFile::remove(sheet);
        const Result written = run(options + QStringList{"--dry-run", "--write-cue", "plan.cue",
                                                         "--out", "out", "tone.flac"});
        QVERIFY2(written.code == 0, qPrintable(written.err));
        const QString text = QString::fromUtf8(fixtures::readAll(sheet));
        QVERIFY2(text.startsWith("FILE \"tone.flac\" WAVE\n"), qPrintable(text));
        QStringList found;
        for (const QString &line : text.split(u'\n'))
            if (line.trimmed().startsWith("INDEX 01 "))
                found << line.trimmed().mid(9);
        QCOMPARE(found, indexes);
        // A REM SAMPLE line must appear exactly when a cut falls between frames, here only in the
        // 4.0001 row.
        QCOMPARE(text.contains("REM SAMPLE 176404"), options.contains("4.0001"));
        QCOMPARE(fixtures::filesIn(m_out), QStringList());

        const Result cut = run({"--cue=plan.cue", "--out", "out", "tone.flac"});
        QVERIFY2(cut.code == 0, qPrintable(cut.err));
        Starts made;
        QStringList titles;
        piecesWritten(made, titles);
        QCOMPARE(made, cueStarts);
        // arg(1, 4, 10, '0') pads to four digits, so the first title must read "tone-0001".
        QCOMPARE(titles.first(), QStringLiteral("tone-%1").arg(1, 4, 10, QChar(u'0')));
    }

    // An existing file is never replaced: exit 2, the file as it was.
    void cueNeverReplaced()
    {
        const QString sheet = m_dir.filePath("mine.cue");
        QVERIFY(fixtures::writeAll(sheet, "REM my own\n"));
        const Result result =
            run({"--dry-run", "--write-cue", "mine.cue", "--out", "out", "tone.flac"});
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains("mine.cue is already there; it is not replaced."),
                 qPrintable(result.err));
        QCOMPARE(fixtures::readAll(sheet), QByteArray("REM my own\n"));
        // --write-cue without --dry-run is a usage error: exit 2, and no sheet is created.
        const Result noDry = run({"--write-cue", "other.cue", "--out", "out", "tone.flac"});
        QCOMPARE(noDry.code, 2);
        QVERIFY(noDry.err.contains("--write-cue goes with --dry-run only"));
        QVERIFY(!QFile::exists(m_dir.filePath("other.cue")));
    }
};

QTEST_GUILESS_MAIN(TestSplitCliCutLists)
#include "test_split_cli_cutlists.moc"
