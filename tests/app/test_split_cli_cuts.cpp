// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split cutting FLAC files where the user says: at the times given
// (--at, --at-file) or in the middle of every long pause (--silence), both by
// encoding again and by copying frames. The pieces start at the exact
// samples, and joined they are the input.

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using Starts = QList<quint64>;

namespace {

// Expected starts are in samples at 48 kHz; Total, 960000, is the length of pauses.flac, to which
// every dry run and every set of pieces must sum.
constexpr unsigned Rate = 48000;
constexpr quint64 Total = 20 * Rate; // 20 s

// What each stretch of pauses.flac holds, in tenths of a second.
struct Stretch
{
    // Both ends in tenths of a second; from is inclusive and to exclusive, as pausesPcm fills
    // them.
    int from, to;
    enum { Sound, Silence, Hum } kind;
};

// Sound with four pauses long enough for --silence 1 (1.2 s, 2 s, 1.5 s and
// 3 s, the last a hum at -60 dBFS, not silence) and two too short (0.3 s,
// 0.9 s). Their edges fall on whole 5 ms, so that their middles are exact.
const Stretch Layout[] = {
    {0, 20, Stretch::Sound},      {20, 32, Stretch::Silence},   {32, 50, Stretch::Sound},
    {50, 53, Stretch::Silence},   {53, 70, Stretch::Sound},     {70, 90, Stretch::Silence},
    {90, 100, Stretch::Sound},    {100, 109, Stretch::Silence}, {109, 120, Stretch::Sound},
    {120, 135, Stretch::Silence}, {135, 150, Stretch::Sound},   {150, 180, Stretch::Hum},
    {180, 200, Stretch::Sound},
};

// The middles of the four long pauses.
constexpr quint64 Cut1 = 124800, Cut2 = 384000, Cut3 = 612000, Cut4 = 792000;

// Builds the raw input: for each stretch a 440 Hz sine, 16-bit little-endian, the same value in
// both channels, at amplitude 16000 for sound, 46 for the hum and 0 for silence; 46 of 32768 is
// about -57 dBFS at its peak and about -60 dBFS as RMS.
QByteArray pausesPcm()
{
    QByteArray pcm;
    for (const Stretch &stretch : Layout) {
        const double amplitude = stretch.kind == Stretch::Sound ? 16000
                                 : stretch.kind == Stretch::Hum ? 46
                                                                : 0;
        // Tenths become samples by × 4800: the pause {20, 32} covers samples 96000 to 153599,
        // whose middle (96000 + 153600) / 2 = 124800 is Cut1; i runs across stretches, so the
        // sine's phase never jumps at an edge.
        for (quint64 i = quint64(stretch.from) * Rate / 10; i < quint64(stretch.to) * Rate / 10;
             ++i) {
            const auto value = qint16(std::lround(amplitude * std::sin(2 * M_PI * 440 * i / Rate)));
            for (int channel = 0; channel < 2; ++channel) {
                pcm.append(char(value & 0xff));
                pcm.append(char((value >> 8) & 0xff));
            }
        }
    }
    return pcm;
}

} // namespace

// Tests cut pauses.flac by options and compare the dry-run plan, the real pieces' starts and their
// joined audio with the input; other tests check refusals.
class TestSplitCliCuts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_out;
    // The decoded input, the reference the joined pieces of every cut must equal sample for
    // sample.
    fixtures::Decoded m_input;

    using Result = tessaline::test::CliResult;

    Result run(const QStringList &arguments) const
    {
        return tessaline::test::runSplitCli(m_dir.path(), arguments);
    }

    // The starts the dry run gives, from its lines' "(N samples)".
    Starts dryRunStarts(const QStringList &options) const
    {
        const Result result =
            run(options + QStringList{"--dry-run", "--out", "out", "pauses.flac"});
        Starts starts;
        quint64 at = 0;
        for (const QString &line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
            starts << at;
            // Text after the last '(' up to the first space is the piece's length, which moves at
            // on to the next start.
            at += line.section(u'(', -1).section(u' ', 0, 0).toULongLong();
        }
        return result.code == 0 && at == Total ? starts : Starts{};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The PCM goes to disk raw and is encoded as 16-bit stereo at Rate; decoding it back must
        // give Total samples.
        QVERIFY(fixtures::writeAll(m_dir.filePath("pauses.raw"), pausesPcm()));
        QVERIFY(fixtures::rawToFlac(m_dir.filePath("pauses.raw"), m_dir.filePath("pauses.flac"), 16,
                                    2, int(Rate)));
        m_input = fixtures::decodeFlac(m_dir.filePath("pauses.flac"));
        QCOMPARE(m_input.length(), Total);
        // a.wav, a 2 s sine made by ffmpeg, is the input that is not FLAC for the refusal rows.
        QVERIFY(
            fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=2", m_dir.filePath("a.wav")}));
        // The file mixes # comments, CRLF ends, a blank line, two times on one line and times out
        // of order: 0, 8, 2.6 and 12.75 s, that is samples 0, 384000, 124800 and 612000; the 0
        // adds no cut, the rest give Cut2, Cut1 and Cut3 and the note that they were put in order.
        QVERIFY(fixtures::writeAll(m_dir.filePath("times.txt"),
                                   "# side A\r\n0:00\r\n00:00:08.000   # the long pause\r\n"
                                   "\r\n2.6, 0:12.75\r\n"));
        QVERIFY(fixtures::writeAll(m_dir.filePath("bad.txt"), "0:00\n3:15\nnext song\n"));
        m_out = m_dir.filePath("out");
    }

    void init()
    {
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void cutsWhereAsked_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Starts>("starts");
        QTest::addColumn<QString>("note"); // on stderr, "" for none
        const QList<QPair<const char *, QStringList>> rows = {
            {"every pause of 1 s or more, the hum under -50 dBFS too", {"--silence", "1"}},
            {"pauses of 1.6 s or more", {"--silence", "0:01.6"}},
            {"the hum over -70 dBFS is no pause", {"--silence", "1,-70dB"}},
            {"no piece under 4 s", {"--silence", "1", "--min-last", "4"}},
            {"times in order", {"--at", "2.6,8,12.75"}},
            {"times out of order and twice", {"--at", "0:08,2.6,12.75,8"}},
            {"a file of times", {"--at-file", "times.txt"}},
            {"the nearest sample, down", {"--at", "0:01.00001"}},
            {"the nearest sample, up", {"--at", "0:00:01.000011"}},
        };
        // Row 2 keeps only the pauses of 2 s and 3 s; row 3 leaves the -60 dBFS hum above -70 dB;
        // row 4's starts give pieces of 8, 4.75 and 7.25 s, each at least 4 s; the last two rows
        // round 48000.48 down and 48000.528 up.
        const QList<Starts> starts = {
            {0, Cut1, Cut2, Cut3, Cut4},
            {0, Cut2, Cut4},
            {0, Cut1, Cut2, Cut3},
            {0, Cut2, Cut3},
            {0, Cut1, Cut2, Cut3},
            {0, Cut1, Cut2, Cut3},
            {0, Cut1, Cut2, Cut3},
            {0, 48000},
            {0, 48001},
        };
        // Only the rows with times out of order or repeated expect a note; 8 s given twice is cut
        // once.
        const QStringList notes = {
            "",
            "",
            "",
            "",
            "",
            "--at: the times were put in order; 00:00:08 given more than once: cut there once.",
            "--at-file: the times were put in order.",
            "",
            ""};
        // Every row runs twice, re-encoding and with --copy, and must give the same starts in
        // both.
        for (const char *mode : {"encoded", "copied"})
            for (int i = 0; i < rows.size(); ++i)
                QTest::addRow("%s, %s", rows[i].first, mode)
                    << (rows[i].second +
                        (QLatin1String(mode) == "copied" ? QStringList{"--copy"} : QStringList{}))
                    << starts[i] << notes[i];
    }
    void cutsWhereAsked()
    {
        QFETCH(QStringList, options);
        QFETCH(Starts, starts);
        QFETCH(QString, note);
        // The dry run plans with the same function as the cut.
        QCOMPARE(dryRunStarts(options), starts);
        const Result result = run(options + QStringList{"--out", "out", "pauses.flac"});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // Progress lines aside, stderr holds the note alone.
        QStringList said;
        for (const QString &line : result.err.split(u'\n'))
            if (line.startsWith("tessaline-split: "))
                said << line.mid(17);
        QCOMPARE(said, note.isEmpty() ? QStringList() : QStringList{note});
        const QStringList pieces = fixtures::filesIn(m_out);
        QCOMPARE(pieces.size(), starts.size());
        std::vector<FLAC__int32> joined;
        Starts made;
        quint64 at = 0;
        for (int k = 0; k < pieces.size(); ++k) {
            // Pieces are named after the input with a four-digit number from 0001.
            QCOMPARE(pieces[k], QStringLiteral("pauses-%1.flac").arg(k + 1, 4, 10, QChar(u'0')));
            const fixtures::Decoded piece = fixtures::decodeFlac(m_out + u'/' + pieces[k]);
            QVERIFY(piece.ok && piece.md5Ok);
            // The sample count the piece's header states must match what decodes, in both modes.
            QCOMPARE(piece.headerTotal, piece.length());
            made << at;
            at += piece.length();
            joined.insert(joined.end(), piece.samples.cbegin(), piece.samples.cend());
        }
        QCOMPARE(made, starts);
        // Joined in order, the pieces must equal the input sample for sample: nothing lost or
        // doubled at any cut.
        QVERIFY(joined == m_input.samples);
    }

    // The file is refused in one line that names the time, and nothing of
    // it is written; the next file is still cut.
    void timePastTheEnd_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        const QString end = "is not before the end of its audio (00:00:20)";
        for (const char *mode : {"encoded", "copied", "dry run"}) {
            const QStringList extra = QLatin1String(mode) == "copied"    ? QStringList{"--copy"}
                                      : QLatin1String(mode) == "dry run" ? QStringList{"--dry-run"}
                                                                         : QStringList{};
            QTest::addRow("past the end, %s", mode)
                << (QStringList{"--at", "5,0:25.5"} + extra) << "the time 00:00:25.500 " + end;
            // A time exactly at the end is refused as well: a cut must fall strictly before the
            // end.
            QTest::addRow("at the end, %s", mode)
                << (QStringList{"--at", "5,0:20"} + extra) << "the time 00:00:20 " + end;
        }
    }
    void timePastTheEnd()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        // long.flac is then overwritten (-y) with 30 s of sine, long enough for 5 s and 25.5 s, so
        // the same options cut it in three.
        QVERIFY(QFile::copy(m_dir.filePath("pauses.flac"), m_dir.filePath("long.flac")));
        QVERIFY(fixtures::ffmpeg(
            {"-y", "-f", "lavfi", "-i", "sine=r=48000:d=30", m_dir.filePath("long.flac")}));
        const Result result =
            run(options + QStringList{"--out", "out", "pauses.flac", "long.flac"});
        // QFile::copy does not overwrite an existing file, so it is removed for the next row's
        // copy.
        QFile::remove(m_dir.filePath("long.flac"));
        // Exit status 1 for the refused file even though long.flac is cut.
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains("pauses.flac: " + message), qPrintable(result.err));
        // pauses.flac is named in exactly one stderr line.
        QCOMPARE(result.err.count("tessaline-split: pauses.flac"), 1);
        const QStringList written = fixtures::filesIn(m_out);
        // The dry run writes nothing; otherwise only long.flac's three pieces exist, none from
        // pauses.flac.
        QCOMPARE(written,
                 options.contains("--dry-run")
                     ? QStringList{}
                     : QStringList({"long-0001.flac", "long-0002.flac", "long-0003.flac"}));
    }

    // One plain line on stderr, exit status 2, and nothing written.
    void refusedBeforeWriting_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a time")
            << QStringList{"--at", "3:15,3:7x"} << "the times of --at cannot be used: \"3:7x\"";
        QTest::newRow("no time") << QStringList{"--at", ","} << "--at gives no time";
        QTest::newRow("no file of times")
            << QStringList{"--at-file", "none.txt"} << "the file \"none.txt\" of --at-file";
        QTest::newRow("a bad line of the file")
            << QStringList{"--at-file", "bad.txt"}
            << "the times of --at-file cannot be used: line 3: \"next song\" is not a time";
        // pauses.raw is 960000 × 2 channels × 2 bytes = 3840000 bytes, far over the 1 MiB limit
        // for a file of times.
        QTest::newRow("a file far too large for times")
            << QStringList{"--at-file", "pauses.raw"} << "larger than 1 MiB";
        QTest::newRow("no shortest pause") << QStringList{"--silence", "0"} << "\"0\" of --silence";
        QTest::newRow("a level above full scale")
            << QStringList{"--silence", "1,6"} << "the level \"6\" of --silence";
        QTest::newRow("a level that is no number")
            << QStringList{"--silence", "1,loud"} << "the level \"loud\"";
        QTest::newRow("times and pauses")
            << QStringList{"--at", "5", "--silence", "1"} << "not both --at and --silence";
        QTest::newRow("times and equal parts")
            << QStringList{"--at", "5", "--parts", "2"} << "not both --parts and --at";
        QTest::newRow("snap with times")
            << QStringList{"--at", "5", "--snap", "2"} << "--snap moves the cuts";
        // The second input is not FLAC, and the whole run is refused before pauses.flac is cut.
        QTest::newRow("times for audio that is not FLAC")
            << QStringList{"--at", "1", "pauses.flac", "a.wav"}
            << "a.wav is not a FLAC file; --parts, --at";
        QTest::newRow("pauses for audio that is not FLAC")
            << QStringList{"--silence", "1", "a.wav"} << "a.wav is not a FLAC file";
    }
    void refusedBeforeWriting()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Rows that end in a .wav name their own inputs; the rest cut pauses.flac.
        if (!arguments.constLast().endsWith(".wav"))
            arguments << "pauses.flac";
        const Result result = run(QStringList{"--out", "out"} + arguments);
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY2(result.err.startsWith("tessaline-split: "), qPrintable(result.err));
        // One line, and after a mistake in a value the way to the help.
        const bool tryHelp =
            result.err.endsWith("\nTry 'tessaline-split --help' for more information.\n");
        // One newline for a single line, two when the help hint follows it.
        QCOMPARE(result.err.count(u'\n'), tryHelp ? 2 : 1);
        QCOMPARE(result.out, QString());
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSplitCliCuts)
#include "test_split_cli_cuts.moc"
