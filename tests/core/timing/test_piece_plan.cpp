// SPDX-License-Identifier: GPL-3.0-or-later
// Where pieces start and what they are called: the plan of a cut, worked out
// before any audio is written.

#include "core/timing/name_pattern.h"
#include "core/timing/piece_plan.h"
#include "core/timing/split_timing.h"

#include <QTest>

using namespace tessaline;

using Starts = std::vector<quint64>;
// Registers the vector of sample starts as a test column type.
Q_DECLARE_METATYPE(Starts)

class TestPiecePlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows split either by an interval in samples or by a count of parts, with the other left at
    // 0; minLast is the shortest last piece kept.
    void starts_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("interval");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<quint64>("minLast");
        QTest::addColumn<Starts>("expected");
        // Rates and lengths in samples; the remainder of --parts goes one sample
        // each to the first pieces.
        QTest::newRow("3 parts of 10.5 s at 44.1 kHz") << quint64(463050) << quint64(0) << qint64(3)
                                                       << quint64(0) << Starts{0, 154350, 308700};
        // 463050 / 4 = 115762 rest 2: the first two pieces take 115763, so the starts go 0,
        // 115763, 231526 and then 231526 + 115762 = 347288.
        QTest::newRow("4 parts of 10.5 s at 44.1 kHz, remainder 2")
            << quint64(463050) << quint64(0) << qint64(4) << quint64(0)
            << Starts{0, 115763, 231526, 347288};
        // 100 / 7 = 14 rest 2: lengths 15, 15, then five of 14.
        QTest::newRow("7 parts of 100 samples") << quint64(100) << quint64(0) << qint64(7)
                                                << quint64(0) << Starts{0, 15, 30, 44, 58, 72, 86};
        QTest::newRow("as many parts as samples")
            << quint64(5) << quint64(0) << qint64(5) << quint64(0) << Starts{0, 1, 2, 3, 4};
        // Six pieces would need an empty one, so no starts are given at all.
        QTest::newRow("more parts than samples")
            << quint64(5) << quint64(0) << qint64(6) << quint64(0) << Starts{};
        // 345600007 / 2 = 172800003 rest 1: the first piece takes the extra sample.
        QTest::newRow("2 parts of 1 hour 7 samples at 96 kHz")
            << quint64(345600007) << quint64(0) << qint64(2) << quint64(0) << Starts{0, 172800004};
        // 132300 is 3 s; 3.5 intervals give four pieces, the last 66150 samples long.
        QTest::newRow("every 3 s of 10.5 s at 44.1 kHz")
            << quint64(463050) << quint64(132300) << qint64(0) << quint64(0)
            << Starts{0, 132300, 264600, 396900};
        // 88200 is more than the 66150 left, so the last start goes and its samples join the piece
        // before.
        QTest::newRow("every 3 s, last 1.5 s under min-last 2 s")
            << quint64(463050) << quint64(132300) << qint64(0) << quint64(88200)
            << Starts{0, 132300, 264600};
        QTest::newRow("every 3 s, last 1.5 s over min-last 1 s")
            << quint64(463050) << quint64(132300) << qint64(0) << quint64(44100)
            << Starts{0, 132300, 264600, 396900};
        // 7 × 48000 = 336000; the last piece is exactly 48000 long, and a length equal to min-last
        // stays.
        QTest::newRow("last piece exactly min-last stays")
            << quint64(48000 * 7) << quint64(48000 * 3) << qint64(0) << quint64(48000)
            << Starts{0, 144000, 288000};
        // The audio is shorter than one interval and than min-last, yet the start at 0 is kept.
        QTest::newRow("min-last never leaves no piece")
            << quint64(96000) << quint64(240000) << qint64(0) << quint64(480000) << Starts{0};
        // 32000 is two whole intervals; no start falls at 32000 itself.
        QTest::newRow("exact multiple gives no empty piece at 8 kHz")
            << quint64(32000) << quint64(16000) << qint64(0) << quint64(0) << Starts{0, 16000};
        // Three parts of 30000 leave a last one under 48000, so its start is dropped and the
        // second piece runs to 90000.
        QTest::newRow("3 parts at 48 kHz under min-last: two")
            << quint64(90000) << quint64(0) << qint64(3) << quint64(48000) << Starts{0, 30000};
    }
    void starts()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, interval);
        QFETCH(qint64, parts);
        QFETCH(quint64, minLast);
        QFETCH(Starts, expected);
        const Starts starts = planStarts(PlanSettings{interval, parts, minLast}, total);
        QCOMPARE(starts, expected);
        // Only rows split by count with no min-last can be checked this way: a dropped last start
        // would change both the count and the lengths.
        if (parts > 0 && minLast == 0 && !starts.empty()) {
            // Equal to one sample, and nothing lost at the end.
            const PiecePlan plan = PiecePlan::fromStarts(starts);
            quint64 shortest = total, longest = 0, sum = 0;
            // The loop runs over the pieces the plan counts for this length; their count is
            // compared with parts afterwards.
            for (qint64 k = 0; k < plan.count(total); ++k) {
                const quint64 length = plan.length(k, total);
                shortest = std::min(shortest, length);
                longest = std::max(longest, length);
                sum += length;
            }
            QVERIFY(longest - shortest <= 1);
            QCOMPARE(sum, total);
            QCOMPARE(plan.count(total), parts);
        }
    }

    // The decoder asks which piece holds each sample and where it ends.
    void planAnswers_data()
    {
        // fixed picks a plan from the starts 0, 30 and 75; otherwise a plan of one piece every 100
        // samples.
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<quint64>("sample");
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<quint64>("end");
        const quint64 never = std::numeric_limits<quint64>::max();
        QTest::newRow("every: first sample") << false << quint64(0) << qint64(0) << quint64(100);
        QTest::newRow("every: last of a piece")
            << false << quint64(99) << qint64(0) << quint64(100);
        // A plan by interval has no last piece: sample 100050 lies in piece 1000, from 100000 to
        // 100100.
        QTest::newRow("every: past any length")
            << false << quint64(100050) << qint64(1000) << quint64(100100);
        QTest::newRow("fixed: first") << true << quint64(0) << qint64(0) << quint64(30);
        QTest::newRow("fixed: on a start") << true << quint64(30) << qint64(1) << quint64(75);
        // The last fixed piece ends at the largest quint64, as no start follows it.
        QTest::newRow("fixed: last piece never ends")
            << true << quint64(1000000) << qint64(2) << never;
    }
    void planAnswers()
    {
        QFETCH(bool, fixed);
        QFETCH(quint64, sample);
        QFETCH(qint64, piece);
        QFETCH(quint64, end);
        const PiecePlan plan = fixed ? PiecePlan::fromStarts({0, 30, 75}) : PiecePlan::every(100);
        QCOMPARE(plan.pieceAt(sample), piece);
        QCOMPARE(plan.pieceEnd(piece), end);
        // With the end column, this puts each sample between its piece's start and end.
        QVERIFY(plan.pieceStart(piece) <= sample);
    }

    void counts()
    {
        // An interval plan counts pieces from the length: 0 samples give none, 250 give 3, the
        // last one 50 long.
        QCOMPARE(PiecePlan::every(100).count(0), qint64(0));
        QCOMPARE(PiecePlan::every(100).count(250), qint64(3));
        QCOMPARE(PiecePlan::every(100).length(2, 250), quint64(50));
        // A plan from starts counts its starts whatever the length, even 0.
        QCOMPARE(PiecePlan::fromStarts({0, 30, 75}).count(0), qint64(3));
        // The last of 0, 30 and 75 runs to the length given: 100 - 75 = 25.
        QCOMPARE(PiecePlan::fromStarts({0, 30, 75}).length(2, 100), quint64(25));
    }

    // Levels per bin: loud everywhere but where `quiet` says.
    void snap_data()
    {
        QTest::addColumn<Starts>("starts");
        QTest::addColumn<quint64>("reach");
        QTest::addColumn<QList<int>>("quietBins");
        QTest::addColumn<Starts>("expected");
        // 100 bins of 10 samples, windows of 4 bins (the cut at the start of the
        // window's third bin).
        QTest::newRow("into the pause after")
            << Starts{0, 500} << quint64(200) << QList<int>{60, 61, 62, 63} << Starts{0, 620};
        // Bins 36 to 39 give bin 38, sample 380, 120 before the cut.
        QTest::newRow("into the pause before")
            << Starts{0, 500} << quint64(200) << QList<int>{36, 37, 38, 39} << Starts{0, 380};
        // The pause would move the cut to 820, 320 away; with a reach of 50 the cut keeps 500.
        QTest::newRow("pause out of reach: stays")
            << Starts{0, 500} << quint64(50) << QList<int>{80, 81, 82, 83} << Starts{0, 500};
        // 300 moves to 220 and 600 to 720, each 80 away and within 150.
        QTest::newRow("each cut its own pause")
            << Starts{0, 300, 600} << quint64(150) << QList<int>{20, 21, 22, 23, 70, 71, 72, 73}
            << Starts{0, 220, 720};
        // The pause at bins 0 to 3 gives sample 20; the cut does not go onto the start at 0.
        QTest::newRow("never onto the start")
            << Starts{0, 100} << quint64(200) << QList<int>{0, 1, 2, 3} << Starts{0, 20};
        // A reach beyond the cut before: the next cut stays after it, so that
        // no piece is ever empty.
        QTest::newRow("never onto the cut before")
            << Starts{0, 100, 200} << quint64(300) << QList<int>{0, 1, 2, 3} << Starts{0, 20, 30};
    }
    void snap()
    {
        QFETCH(Starts, starts);
        QFETCH(quint64, reach);
        QFETCH(QList<int>, quietBins);
        QFETCH(Starts, expected);
        BinLevels levels;
        // Loud bins hold the code of a mean square of 1.0, full scale; quiet bins hold Silence.
        for (int bin = 0; bin < 100; ++bin)
            levels.append(quietBins.contains(bin) ? BinLevels::Silence : BinLevels::encode(1.0));
        // 1000 samples in all, bins of 10 samples and windows of 4 bins, as the row comments above
        // assume.
        QCOMPARE(snapStarts(starts, 1000, reach, levels, 10, 4), expected);
    }

    // Pauses of the same level are equally quiet however loud and uneven the
    // audio the search slid over before them: the nearer takes the cut.
    void equallyQuietPausesTakeTheNearer_data()
    {
        QTest::addColumn<Starts>("starts");
        QTest::addColumn<Starts>("expected");
        // Pauses (4 bins of 10 samples) at bins 20-23 and 70-73; the cut sits
        // at the third bin of the window of 4 that holds a pause.
        QTest::newRow("nearer after") << Starts{0, 480} << Starts{0, 720};
        // From 460 the distances swap: 240 to 220 and 260 to 720.
        QTest::newRow("nearer before") << Starts{0, 460} << Starts{0, 220};
    }
    void equallyQuietPausesTakeTheNearer()
    {
        QFETCH(Starts, starts);
        QFETCH(Starts, expected);
        BinLevels levels;
        for (int bin = 0; bin < 100; ++bin) {
            const bool pause = (bin >= 20 && bin < 24) || (bin >= 70 && bin < 74);
            // Loud codes 3000..4095 in an uneven order; pauses at -100 dBFS.
            levels.append(pause ? quint16(4095 - 2000)
                                : quint16(3000 + (bin * 7919) % (BinLevels::Codes - 3000)));
        }
        // A reach of 400 covers both pauses from either start.
        QCOMPARE(snapStarts(starts, 1000, 400, levels, 10, 4), expected);
    }

    void names_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<qint64>>("starts"); // seconds
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");
        // The default numbers pieces from 1 in four digits after the input's base name and keeps
        // its extension.
        QTest::newRow("default") << QString::fromLatin1(NamePattern::Default)
                                 << QList<qint64>{0, 300}
                                 << QStringList{"Album-0001.flac", "Album-0002.flac"} << QString();
        // {n} counts from 1, {count} is the number of pieces, {name} the input's base name and
        // {start} the start as HH-MM-SS: 3725 s is 01-02-05.
        QTest::newRow("every field")
            << "{n} of {count} {name} at {start}" << QList<qint64>{0, 3725}
            << QStringList{"1 of 2 Album at 00-00-00.flac", "2 of 2 Album at 01-02-05.flac"}
            << QString();
        // A width pads with zeros whether or not it starts with 0.
        QTest::newRow("widths") << "{n:02}_{n:6}" << QList<qint64>{0}
                                << QStringList{"01_000001.flac"} << QString();
        // Any name given twice fails the whole set and leaves no names.
        QTest::newRow("same name twice")
            << "{name}" << QList<qint64>{0, 60} << QStringList{} << "the same name";
        // Two starts in the same second give the same {start}, so they clash too.
        QTest::newRow("same start second")
            << "{start}" << QList<qint64>{5, 5} << QStringList{} << "the same name";
        // A slash is refused in a pattern.
        QTest::newRow("slash") << "{name}/{n}" << QList<qint64>{0} << QStringList{} << "\"/\"";
        QTest::newRow("unknown field")
            << "{genre}" << QList<qint64>{0} << QStringList{} << "{genre} is not one of";
        QTest::newRow("not closed") << "{n" << QList<qint64>{0} << QStringList{} << "not closed";
        QTest::newRow("bad width") << "{n:x}" << QList<qint64>{0} << QStringList{} << "width";
    }
    void names()
    {
        QFETCH(QString, pattern);
        QFETCH(QList<qint64>, starts);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        // The starts are whole seconds, copied into the vector that allNames takes along with the
        // input path.
        const NamePattern::Names names = NamePattern(pattern).allNames(
            "/music/Album.flac", std::vector<qint64>(starts.cbegin(), starts.cend()));
        // Errors are matched anywhere in their text.
        QVERIFY2(error.isEmpty() ? !names.failure : names.failure.text.contains(error),
                 qPrintable(names.failure.text));
        QCOMPARE(QStringList(names.names.cbegin(), names.names.cend()), expected);
    }

    // The pieces of a cue sheet: numbered as tracks (0 for the hidden one),
    // titled by the sheet, with what a file name cannot hold replaced.
    void trackNames_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");
        const QString tracks = QString::fromLatin1(NamePattern::TrackDefault);
        // The track pattern puts the number in two digits, from 00, before the title.
        QTest::newRow("default") << tracks << QStringList{"Track 00", "Café", "Motörhead"}
                                 << QStringList{"00 - Track 00.flac", "01 - Café.flac",
                                                "02 - Motörhead.flac"}
                                 << QString();
        // Slash, colon, question mark, quotes, angle brackets, bar, star and backslash each become
        // an underscore; & stays, and blanks, tabs and line breaks at the ends are trimmed.
        QTest::newRow("unsafe characters")
            << tracks << QStringList{"AC/DC: Live?", "\"Quotes\" <&> a|b*c\\d", " \tpadded \n"}
            << QStringList{"00 - AC_DC_ Live_.flac", "01 - _Quotes_ _&_ a_b_c_d.flac",
                           "02 - padded.flac"}
            << QString();
        // {artist} comes from each piece's fields, Band for all of them here.
        QTest::newRow("artist and title")
            << "{artist} - {title}" << QStringList{"One", "Two", "Three"}
            << QStringList{"Band - One.flac", "Band - Two.flac", "Band - Three.flac"} << QString();
        QTest::newRow("same title twice") << "{title}" << QStringList{"Intro", "Song", "Intro"}
                                          << QStringList{} << "the same name";
    }
    void trackNames()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        std::vector<NamePattern::Fields> pieces;
        for (int k = 0; k < titles.size(); ++k)
            pieces.push_back({k, 60 * k, titles[k], QStringLiteral("Band")});
        const NamePattern::Names names = NamePattern(pattern).allNames("/music/Album.flac", pieces);
        QVERIFY2(error.isEmpty() ? !names.failure : names.failure.text.contains(error),
                 qPrintable(names.failure.text));
        QCOMPARE(QStringList(names.names.cbegin(), names.names.cend()), expected);
    }

    // A typed time lands on the sample nearest it, at any rate, also hours in.
    void sampleOfTime_data()
    {
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<quint64>("sample");
        // 195 s × 44100 = 8599500 samples exactly.
        QTest::newRow("3:15 at 44.1 kHz") << qint64(195000000000) << 44100u << quint64(8599500);
        QTest::newRow("1.0001 s at 44.1 kHz: 44104.41 rounds down")
            << qint64(1000100000) << 44100u << quint64(44104);
        QTest::newRow("0.5 ms at 44.1 kHz: 22.05 rounds down")
            << qint64(500000) << 44100u << quint64(22);
        // 62500 ns × 8000 is half a sample, which goes to 1.
        QTest::newRow("a half sample rounds up: 1/16000 s at 8 kHz")
            << qint64(62500) << 8000u << quint64(1);
        // 62499 ns at 8000 Hz is 0.499992 samples, so 0.
        QTest::newRow("just under a half rounds down") << qint64(62499) << 8000u << quint64(0);
        // 100 hours is 360000 s × 192000 = 69120000000 samples; ns × rate here is about 6.9e19,
        // past the 64-bit range, so the row fails if that product wraps.
        QTest::newRow("100 hours and 1 ns at 192 kHz")
            << qint64(360000000000001) << 192000u << quint64(69120000000);
        QTest::newRow("the start") << qint64(0) << 48000u << quint64(0);
    }
    void sampleOfTime()
    {
        QFETCH(qint64, ns);
        QFETCH(unsigned, rate);
        QFETCH(quint64, sample);
        QCOMPARE(sampleAtNs(ns, rate), sample);
    }

    void startsAtGivenCuts_data()
    {
        QTest::addColumn<Starts>("cuts");
        QTest::addColumn<Starts>("expected");
        // The start 0 is added in front, the cuts are sorted and a repeated cut is kept once.
        QTest::newRow("in order") << Starts{100, 250} << Starts{0, 100, 250};
        QTest::newRow("out of order") << Starts{250, 100, 180} << Starts{0, 100, 180, 250};
        QTest::newRow("twice the same") << Starts{100, 100, 250} << Starts{0, 100, 250};
        // A cut at 0 is the start itself and is not doubled.
        QTest::newRow("a cut at the start") << Starts{0, 100} << Starts{0, 100};
        // No cuts still give one piece from 0.
        QTest::newRow("none") << Starts{} << Starts{0};
    }
    void startsAtGivenCuts()
    {
        QFETCH(Starts, cuts);
        QFETCH(Starts, expected);
        QCOMPARE(startsAtCuts(cuts), expected);
    }

    // Bins of 10 samples; "." quiet, "#" sound. A cut falls in the middle of a
    // quiet run long enough, never in one that begins or ends the audio.
    void pauses_data()
    {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("minimum");
        QTest::addColumn<quint64>("minPiece");
        QTest::addColumn<Starts>("expected");
        // Bins 2 to 4 are samples 20 to 50, cut at 35; bins 8 and 9 are only 20 samples, under the
        // 30 asked.
        QTest::newRow("two pauses, one too short")
            << "##...###..##" << quint64(120) << quint64(30) << quint64(0) << Starts{0, 35};
        // 20 quiet samples, 20 to 40, meet a minimum of 20 and cut at 30.
        QTest::newRow("exactly the minimum counts")
            << "##..##" << quint64(60) << quint64(20) << quint64(0) << Starts{0, 30};
        QTest::newRow("three bins: the middle of the middle one")
            << "#...#" << quint64(50) << quint64(30) << quint64(0) << Starts{0, 25};
        // The runs at bins 0 to 2 and 11 to 13 touch the ends and give no cut; bins 5 to 8,
        // samples 50 to 90, cut at 70.
        QTest::newRow("silence at the start and end stays with its piece")
            << "...##....##..." << quint64(140) << quint64(30) << quint64(0) << Starts{0, 70};
        // One quiet run that both begins and ends the audio: no cut.
        QTest::newRow("all quiet: one piece")
            << "......" << quint64(60) << quint64(10) << quint64(0) << Starts{0};
        // The last run ends at sample 75 inside bin 7, still the end of the audio, so only bins 1
        // to 3 cut, at 25.
        QTest::newRow("a last bin cut short still ends the audio")
            << "#...#..." << quint64(75) << quint64(20) << quint64(0) << Starts{0, 25};
        QTest::newRow("no pause") << "######" << quint64(60) << quint64(10) << quint64(0)
                                  << Starts{0};
        // The pauses give cuts at 30, 60 and 160; the first piece, 0 to 30, is under 40, so its
        // cut goes and the piece runs to 60.
        QTest::newRow("a piece under the minimum piece: its cut left out")
            << "##..#..########..####" << quint64(210) << quint64(20) << quint64(40)
            << Starts{0, 60, 160};
        // Cuts at 60 and 110 would leave 20 samples at the end, under 40, so 110 goes and the last
        // piece runs from 60 to 130.
        QTest::newRow("a last piece under the minimum piece joins the one before")
            << "#####..###..#" << quint64(130) << quint64(20) << quint64(40) << Starts{0, 60};
    }
    void pauses()
    {
        QFETCH(QString, bins);
        QFETCH(quint64, total);
        QFETCH(quint64, minimum);
        QFETCH(quint64, minPiece);
        QFETCH(Starts, expected);
        std::vector<bool> quiet;
        // One flag per bin, true for each ".".
        for (const QChar c : bins)
            quiet.push_back(c == u'.');
        // The arguments are the quiet flags, 10 samples per bin, the length, the shortest pause
        // and the shortest piece, all in samples.
        QCOMPARE(pauseStarts(quiet, 10, total, minimum, minPiece), expected);
    }

    // The default pattern names pieces as the window always has.
    void defaultIsTodaysNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("flac") << "/m/Album.flac";
        QTest::newRow("two dots") << "/m/Live.2024.flac";
        QTest::newRow("hidden") << "/m/.take.flac";
        QTest::newRow("no extension") << "/m/Album";
    }
    void defaultIsTodaysNames()
    {
        QFETCH(QString, input);
        // A pattern made with no text is the default one.
        const NamePattern pattern;
        // 12345 has more digits than the four of the default.
        for (const qint64 n : {1, 12, 12345})
            QCOMPARE(pattern.pieceName(input, n, 0, 0), fileNamePart(defaultPieceName(input, n)));
    }
};

// These tests need no Qt application object.
QTEST_APPLESS_MAIN(TestPiecePlan)
#include "test_piece_plan.moc"
