// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC cuts that follow a plan of the whole file: equal parts, a short last
// piece joined to the one before, pattern names, numbered tags, cuts moved
// into pauses. Real files, real libFLAC.

#include "core/flac/flac_cutter.h"
#include "core/timing/bin_levels.h"

#include "flac_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tessaline;

namespace {

// Builds the path of piece `number` in `folder` as Album-NNNN.flac, with the number zero-padded to
// four decimal digits (2 gives Album-0002.flac), so a test can find a piece by its number without
// asking the result.
QString pieceIn(const QString &folder, qint64 number)
{
    return folder + QStringLiteral("/Album-%1.flac").arg(number, 4, 10, QLatin1Char('0'));
}

// Baseline request that each test then adjusts: a 300 s interval, two workers, pieces named
// through pieceIn in `folder`, and the input listed among the protected paths.
FlacCutRequest requestFor(const QString &input, const QString &folder)
{
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = 300;
    request.workers = 2;
    request.piecePath = [folder](qint64 n) { return pieceIn(folder, n); };
    // The input is given as a cleaned absolute path, so this entry names the same file however
    // `input` was spelled.
    request.protectedPaths = {QDir::cleanPath(QFileInfo(input).absoluteFilePath())};
    request.options.outputFolder = folder;
    return request;
}

// The written pieces, in order, each a whole FLAC file, and joined they are
// `reference`'s audio exactly. Returns their lengths in samples.
QList<quint64> joinedLengths(const FlacCutResult &result, const QString &reference)
{
    // Any fault below returns an empty list instead of lengths, so a QCOMPARE against the expected
    // lengths also fails on a piece error, a bad MD5, a header length that differs from the
    // decoded length, or a sample rate that differs from the input's.
    QList<quint64> lengths;
    const fixtures::Decoded whole = fixtures::decodeFlac(reference);
    std::vector<FLAC__int32> joined;
    for (const FlacCutResult::Piece &piece : result.pieces) {
        const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
        if (!piece.failure.text.isEmpty() || !decoded.ok || !decoded.md5Ok ||
            decoded.headerTotal != decoded.length() || decoded.rate != whole.rate)
            return {};
        lengths.append(decoded.length());
        joined.insert(joined.end(), decoded.samples.begin(), decoded.samples.end());
    }
    // The concatenated interleaved samples must equal the reference decode value for value; a
    // reference that itself failed to decode also yields an empty list.
    return whole.ok && joined == whole.samples ? lengths : QList<quint64>{};
}

// Mean square level (full scale 1) of the samples around `at`.
double levelAround(const fixtures::Decoded &audio, quint64 at, quint64 halfWidth)
{
    // Clamps the window at the start instead of letting the unsigned subtraction wrap: with at 100
    // and halfWidth 551, `from` is 0.
    const quint64 from = at > halfWidth ? at - halfWidth : 0;
    const quint64 to = std::min(at + halfWidth, audio.length());
    double sum = 0;
    // Samples are interleaved, so the loop runs over frame indexes multiplied by the channel
    // count, covering every channel of each frame.
    for (quint64 i = from * audio.channels; i < to * audio.channels; ++i) {
        // Dividing by 32768 puts 16-bit values on a full scale of 1, the scale the pause limit in
        // snapLandsInPauses is written in.
        const double x = audio.samples[i] / 32768.0;
        sum += x * x;
    }
    // Averages over sample values, not frames; an empty window gives 0 rather than a division by
    // zero.
    return to > from ? sum / double((to - from) * audio.channels) : 0;
}

// Sample rate of the generated mono files, so seconds can be written as multiples of it, e.g. 2 *
// MonoRate is 16000 samples.
constexpr int MonoRate = 8000;

// A 16-bit mono FLAC at 8 kHz of `samples` samples, each `sampleAt(i)`.
template <typename SampleAt> bool writeMonoFlac(const QString &path, int samples, SampleAt sampleAt)
{
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = sampleAt(i);
        // Writes each sample low byte first, as raw little-endian 16-bit PCM.
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    const QString raw = path + QStringLiteral(".raw");
    // The raw data goes to a side file named after `path` with ".raw" added; both the write and
    // the conversion must succeed for a true result.
    return fixtures::writeAll(raw, pcm) && fixtures::rawToFlac(raw, path, 16, 1, MonoRate);
}

} // namespace

// Qt Test cases that run cutFlac and planFlacCut on FLAC files generated by ffmpeg, espeak-ng or
// writeMonoFlac, then check the results by decoding the written pieces.
class TestFlacPlanCut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsThePlan_data()
    {
        QTest::addColumn<QString>("source"); // ffmpeg lavfi source
        QTest::addColumn<bool>("headerLength");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<qint64>("minLast");
        QTest::addColumn<QList<quint64>>("lengths");
        // 10.5 s at 44100 Hz is 463050 samples, and three parts give exactly 154350 each; the 300
        // s interval is longer than the file, so the part count decides.
        QTest::newRow("3 parts of 10.5 s at 44.1 kHz")
            << "sine=f=440:r=44100:d=10.5" << true << qint64(300) << qint64(3) << qint64(0)
            << QList<quint64>{154350, 154350, 154350};
        // 3.5 s is 154350 samples; 154350 / 4 is 38587 with 2 left over, and the two extra samples
        // go one each to the first two pieces.
        QTest::newRow("4 parts, no length in the header")
            << "sine=f=440:r=44100:d=3.5" << false << qint64(300) << qint64(4) << qint64(0)
            << QList<quint64>{38588, 38588, 38587, 38587};
        // 1.3 s at 8 kHz is 10400 samples, which is 7 × 1485 plus 5, so the first five pieces get
        // 1486.
        QTest::newRow("7 parts of 1.3 s at 8 kHz")
            << "sine=f=300:r=8000:d=1.3" << true << qint64(300) << qint64(7) << qint64(0)
            << QList<quint64>{1486, 1486, 1486, 1486, 1486, 1485, 1485};
        // 10.5 s at 48 kHz is 504000 samples; 3 s pieces of 144000 leave 72000 (1.5 s), which is
        // under the 2 s minimum and is added to the third piece, making 216000.
        QTest::newRow("every 3 s, last 1.5 s joined (min-last 2 s) at 48 kHz")
            << "sine=f=440:r=48000:d=10.5" << true << qint64(3) << qint64(0) << qint64(2)
            << QList<quint64>{144000, 144000, 216000};
        // 7.5 s at 44100 Hz is 330750 samples: one 132300 piece, then 132300 plus the 1.5 s
        // remainder of 66150, which is 198450.
        QTest::newRow("every 3 s, min-last 2 s, no length in the header")
            << "sine=f=440:r=44100:d=7.5" << false << qint64(3) << qint64(0) << qint64(2)
            << QList<quint64>{132300, 198450};
    }
    void followsThePlan()
    {
        QFETCH(QString, source);
        QFETCH(bool, headerLength);
        QFETCH(qint64, interval);
        QFETCH(qint64, parts);
        QFETCH(qint64, minLast);
        QFETCH(QList<quint64>, lengths);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        // Forces stereo, 16-bit output, so every row is cut from the same sample layout.
        const QStringList arguments{"-f", "lavfi", "-i", source, "-ac", "2", "-sample_fmt", "s16"};
        if (headerLength) {
            QVERIFY(fixtures::ffmpeg(arguments + QStringList{input}));
        } else {
            QByteArray stream; // through a pipe: no length, no MD5
            QVERIFY(fixtures::ffmpeg(arguments + QStringList{"-f", "flac", "-"}, &stream));
            QVERIFY(fixtures::writeAll(input, stream));
            // Confirms the piped file really has a zero total in its header, so the row exercises
            // planning without a stated length.
            QCOMPARE(readFlacStreamInfo(input).totalSamples, quint64(0));
        }
        FlacCutRequest request = requestFor(input, out);
        request.intervalSeconds = interval;
        request.options.parts = parts;
        request.options.minLastSeconds = minLast;
        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                 qPrintable(failureClause(result.fileFailure)));
        // joinedLengths folds validity, MD5, header length and exact joining into this one
        // comparison.
        QCOMPARE(joinedLengths(result, input), lengths);
        // The output folder must hold only the pieces, one file for each expected length.
        QCOMPARE(fixtures::filesIn(out).size(), lengths.size());
    }

    // The frames hold 463050 samples whatever the header claims: --parts
    // plans from them, in both ways of cutting, and the header's claim is
    // said at the end. A file cut short in its last frame is planned by the
    // whole frames before it.
    void plansFromTheFrames_data()
    {
        // Selects how the header is falsified, or whether the file is truncated, after a correct
        // file has been made.
        QTest::addColumn<QString>("header"); // understates, overstates, truncated
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("note");      // expected in headerNote; empty: none
        QTest::addColumn<QString>("fileError"); // expected in fileError; empty: none
        // Each tampering runs once re-encoding and once copying frames, giving six rows.
        for (const bool copy : {false, true}) {
            const char *mode = copy ? "copy" : "re-encode";
            // 100000 samples at 44100 Hz is about 2.27 s, hence 00:00:02 in the expected note.
            QTest::addRow("header understates, %s", mode)
                << "understates" << copy << "its header claims 00:00:02 (100000 samples)"
                << QString();
            QTest::addRow("header overstates, %s", mode)
                << "overstates" << copy << QString() << "before the";
            QTest::addRow("cut short in a frame, %s", mode)
                << "truncated" << copy << QString() << "cut short";
        }
    }
    void plansFromTheFrames()
    {
        QFETCH(QString, header);
        QFETCH(bool, copy);
        QFETCH(QString, note);
        QFETCH(QString, fileError);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=10.5", "-ac", "2",
                                  "-sample_fmt", "s16", input}));
        const fixtures::Decoded original = fixtures::decodeFlac(input);
        // Checks the untampered fixture first: 10.5 s × 44100 = 463050.
        QCOMPARE(original.length(), quint64(463050));
        if (header == "understates")
            QVERIFY(fixtures::setHeaderTotal(input, 100000));
        else if (header == "overstates")
            QVERIFY(fixtures::setHeaderTotal(input, 463050 * 10));
        else
            QVERIFY(QFile::resize(input, QFileInfo(input).size() - 100));
        // What the reference decoder gives is what the pieces must hold.
        const fixtures::Decoded reference = fixtures::decodeFlac(input);
        const quint64 total = reference.length();
        // Sanity bounds on what the decoder recovered: no more than the original, and most of it
        // after losing part of one frame.
        QVERIFY(total > 400000 && total <= 463050);

        FlacCutRequest request = requestFor(input, out);
        request.options.parts = 4;
        request.copyFrames = copy;
        // Plans separately before cutting, so the sample count and damage flag can be checked
        // apart from any file error the cut reports.
        const FlacCutPlan plan = planFlacCut(request, nullptr);
        QVERIFY2(!plan.failure, qPrintable(plan.failure.text));
        // The plan must count what the frames decode to, not what the header claims.
        QCOMPARE(plan.samples, total);
        QCOMPARE(plan.count(), qint64(4));
        QCOMPARE(bool(plan.damage), header == "truncated");

        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        // The plan's four pieces are reported as planned even in rows where the cut also reports a
        // file failure.
        QCOMPARE(result.piecesPlanned, qint64(4));
        QVERIFY2(fileError.isEmpty() ? failureClause(result.fileFailure).isEmpty()
                                     : failureClause(result.fileFailure).contains(fileError),
                 qPrintable(failureClause(result.fileFailure)));
        QVERIFY2(note.isEmpty() ? result.headerNote.isEmpty() : result.headerNote.contains(note),
                 qPrintable(result.headerNote));
        // Equal to one sample, joined the audio the frames hold.
        std::vector<FLAC__int32> joined;
        // `shortest` starts at the total so the first piece always lowers it.
        quint64 shortest = total, longest = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY2(piece.failure.text.isEmpty(), qPrintable(piece.failure.text));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(decoded.ok);
            shortest = std::min(shortest, decoded.length());
            longest = std::max(longest, decoded.length());
            joined.insert(joined.end(), decoded.samples.begin(), decoded.samples.end());
        }
        QCOMPARE(result.pieces.size(), 4);
        // Four parts differ by at most one sample, e.g. 463050 / 4 gives pieces of 115763 and
        // 115762.
        QVERIFY(longest - shortest <= 1);
        // Compares against the tampered file's decode, which for the truncated rows lacks the
        // cut-off tail.
        QVERIFY(joined == reference.samples);
    }

    void numberedTags_data()
    {
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("title");            // empty: none
        // Expected comment fields of the second piece, in order, after encoder= fields are
        // removed.
        QTest::addColumn<QList<QByteArray>>("second"); // ffmpeg writes its names in lower case
        // With numbering, the title gets "(2/3)" appended, and the input's track 9 is replaced by
        // TRACKNUMBER=2 and TRACKTOTAL=3.
        QTest::newRow("numbered, with a title")
            << true << "Chapter"
            << QList<QByteArray>{"artist=Reader", "title=Chapter (2/3)", "TRACKNUMBER=2",
                                 "TRACKTOTAL=3"};
        // Without an input title, numbering writes one taken from the piece's file name.
        QTest::newRow("numbered, no title")
            << true << ""
            << QList<QByteArray>{"artist=Reader", "TITLE=Album-0002", "TRACKNUMBER=2",
                                 "TRACKTOTAL=3"};
        // Without numbering, the second piece keeps the input's fields; ffmpeg's track=9 appears
        // as TRACKNUMBER=9.
        QTest::newRow("not numbered: the input's tags")
            << false << "Chapter"
            << QList<QByteArray>{"artist=Reader", "TRACKNUMBER=9", "title=Chapter"};
    }
    void numberedTags()
    {
        QFETCH(bool, number);
        QFETCH(QString, title);
        QFETCH(QList<QByteArray>, second);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QStringList arguments{"-f",        "lavfi",         "-i",        "sine=r=44100:d=3",
                              "-metadata", "artist=Reader", "-metadata", "track=9"};
        // A title is written only when the row gives one; the second row tests the case where none
        // is present.
        if (!title.isEmpty())
            arguments << "-metadata"
                      << "title=" + title;
        QVERIFY(fixtures::ffmpeg(arguments << input));
        FlacCutRequest request = requestFor(input, out);
        request.options.parts = 3;
        request.options.number = number;
        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        QCOMPARE(result.piecesWritten(), 3);
        // Piece 2 from pieceIn is the second of three, matching the 2 in its expected fields.
        QList<QByteArray> fields = fixtures::commentFields(pieceIn(out, 2));
        fields.removeIf([](const QByteArray &f) { return f.startsWith("encoder="); });
        // Joining with '|' makes the comparison sensitive to both order and content.
        QCOMPARE(fields.join(u'|'), second.join(u'|'));
        if (number)
            QVERIFY(fixtures::commentFields(pieceIn(out, 3)).contains("TRACKNUMBER=3"));
    }

    void patternNames_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        // 7.5 s in three parts starts at 0, 2.5 and 5.0 s, which appear as 00-00-00, 00-00-02 and
        // 00-00-05 in the names; {name} is the input's base name, Album.
        QTest::newRow("number, count and start")
            << "{name} {n:02} of {count} at {start}"
            << QStringList{"Album 01 of 3 at 00-00-00.flac", "Album 02 of 3 at 00-00-02.flac",
                           "Album 03 of 3 at 00-00-05.flac"}
            << QString();
        // Nothing of the file is written when two names are the same.
        QTest::newRow("same name twice") << "{name}-{count}" << QStringList{} << "the same name";
    }
    void patternNames()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=7.5", input}));
        FlacCutRequest request = requestFor(input, out);
        request.options.parts = 3;
        request.options.namePattern = pattern;
        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        QVERIFY2(error.isEmpty() ? failureClause(result.fileFailure).isEmpty()
                                 : failureClause(result.fileFailure).contains(error),
                 qPrintable(failureClause(result.fileFailure)));
        // The folder must hold exactly these names; for the clashing pattern it must be empty.
        QCOMPARE(fixtures::filesIn(out), files);
        if (error.isEmpty())
            QCOMPARE(joinedLengths(result, input).size(), files.size());
        else
            QVERIFY(result.pieces.isEmpty());
    }

    // Cut times are planned against the audio's own end: a time before it
    // cuts, a time at it or past it is refused by the plan.
    void cutTimesAgainstTheEnd_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QList<quint64>>("starts"); // empty: refused
        // 2 s at 8 kHz is 16000 samples; 1999 ms is 15992, so the second piece holds the last 8
        // samples.
        QTest::newRow("a sample before the end") << qint64(1999) << QList<quint64>{0, 15992};
        // 2000 ms is sample 16000, the end itself, which is refused.
        QTest::newRow("exactly at the end") << qint64(2000) << QList<quint64>{};
        QTest::newRow("past the end") << qint64(2500) << QList<quint64>{};
    }
    void cutTimesAgainstTheEnd()
    {
        QFETCH(qint64, ms);
        QFETCH(QList<quint64>, starts);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac");
        // Two seconds of a ramp repeating every 200 samples: 16000 samples in all.
        QVERIFY(writeMonoFlac(input, 2 * MonoRate, [](int i) { return qint16(i % 200); }));
        FlacCutRequest request = requestFor(input, dir.filePath("out"));
        request.options.kind = FlacPlanKind::AtTimes;
        // The cut times are in nanoseconds, so milliseconds are multiplied by 10^6.
        request.options.cutTimesNs = {ms * 1'000'000};
        const FlacCutPlan plan = planFlacCut(request, nullptr);
        if (starts.isEmpty()) {
            QCOMPARE(plan.failure.kind, FailureKind::Refused);
            // The refusal text must state the audio's length, here 00:00:02.
            QVERIFY2(plan.failure.text.contains("is not before the end of its audio (00:00:02"),
                     qPrintable(plan.failure.text));
            return;
        }
        QVERIFY2(!plan.failure, qPrintable(plan.failure.text));
        QList<quint64> got;
        // Collects each piece's first sample, including piece 0, which starts at 0.
        for (qint64 k = 0; k < plan.count(); ++k)
            got.append(plan.plan.pieceStart(k));
        QCOMPARE(got, starts);
    }

    // A stretch whose level is exactly the threshold is no pause; a step of
    // the level scale louder a threshold makes it one.
    void pauseIsBelowTheThreshold_data()
    {
        // 0 puts the threshold exactly at the held stretch's level, which is no pause and leaves
        // one piece; 1 puts it one level step higher, which makes the stretch a pause and gives
        // two pieces.
        QTest::addColumn<int>("stepsAbove"); // threshold above the stretch's level
        QTest::addColumn<qint64>("pieces");
        QTest::newRow("threshold at the level") << 0 << qint64(1);
        QTest::newRow("threshold a step above") << 1 << qint64(2);
    }
    void pauseIsBelowTheThreshold()
    {
        QFETCH(int, stepsAbove);
        QFETCH(qint64, pieces);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac");
        // 1 s of tone, 1 s held at a steady 100 (its level is the same in every
        // bin), 1 s of tone.
        const qint16 held = 100;
        QVERIFY(writeMonoFlac(input, 3 * MonoRate, [&](int i) {
            // The sine has amplitude 8000 and advances 0.3 radians per sample, far louder than the
            // held value of 100.
            return i >= MonoRate && i < 2 * MonoRate ? held : qint16(8000 * std::sin(i * 0.3));
        }));
        // The level is taken from the mean square (100/32768)^2, sent through the BinLevels
        // encoding and back to dBFS, so the threshold lands exactly on a value of the scale the
        // planner uses.
        const double level = BinLevels::dbfsOf(BinLevels::encode(std::pow(held / 32768.0, 2)));
        FlacCutRequest request = requestFor(input, dir.filePath("out"));
        request.options.kind = FlacPlanKind::AtPauses;
        // Half a second is required, and the held stretch lasts a full second.
        request.options.pause.minimumNs = 500'000'000;
        request.options.pause.thresholdDb = level + stepsAbove * BinLevels::StepDb;
        const FlacCutPlan plan = planFlacCut(request, nullptr);
        QVERIFY2(!plan.failure, qPrintable(plan.failure.text));
        QCOMPARE(plan.count(), pieces);
    }

    // Speech with pauses between phrases: every cut moves off the words into
    // a pause, and the pieces still join to the input exactly.
    void snapLandsInPauses()
    {
        const QString espeak = QStandardPaths::findExecutable("espeak-ng");
        // A missing espeak-ng fails the test instead of skipping it.
        QVERIFY2(!espeak.isEmpty(), "espeak-ng is not installed (scripts/setup.sh installs it)");
        QTemporaryDir dir;
        const QString wav = dir.filePath("speech.wav"), input = dir.filePath("Album.flac");
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        // Six phrases, each followed by a 900 ms break, written as SSML; -m makes espeak-ng read
        // the markup, -s 150 sets the speaking rate, and -w writes a WAV.
        QString ssml = QStringLiteral("<speak>");
        for (const char *phrase :
             {"The quick brown fox jumps over the lazy dog", "Pack my box with five dozen jugs",
              "How vexingly quick daft zebras jump", "Sphinx of black quartz judge my vow",
              "The five boxing wizards jump quickly", "Jackdaws love my big sphinx of quartz"})
            ssml += QLatin1String(phrase) + QStringLiteral(" <break time=\"900ms\"/> ");
        ssml += QStringLiteral("</speak>");
        QVERIFY(fixtures::runTool(espeak, {"-m", "-s", "150", "-w", wav, ssml}));
        QVERIFY(
            fixtures::ffmpeg({"-i", wav, "-ar", "22050", "-ac", "1", "-sample_fmt", "s16", input}));
        const fixtures::Decoded audio = fixtures::decodeFlac(input);
        // More than 10 s of audio, long enough for five parts to span several phrases.
        QVERIFY(audio.ok && audio.length() > 22050 * 10);

        const qint64 parts = 5;
        // 22050 / 40 is 551 samples, about 25 ms on each side of a cut.
        const quint64 halfWindow = audio.rate / 40; // 25 ms each side
        // A mean square of 1e-6 is 10·log10(1e-6) = -60 dBFS.
        const double pause = 1e-6;                  // -60 dBFS
        FlacCutRequest request = requestFor(input, out);
        request.options.parts = parts;
        // Without snapping, some cut falls in a word: the test means something.
        const FlacCutPlan plain = planFlacCut(request, nullptr);
        QCOMPARE(plain.count(), parts);
        bool someInWords = false;
        // Only the inner cuts, k = 1 to 4, are checked; piece 0 always starts at 0.
        for (qint64 k = 1; k < parts; ++k)
            someInWords =
                someInWords || levelAround(audio, plain.plan.pieceStart(k), halfWindow) > pause;
        QVERIFY(someInWords);

        request.options.snapSeconds = 1;
        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                 qPrintable(failureClause(result.fileFailure)));
        // Five lengths back means every piece is valid and the pieces join to the input exactly.
        const QList<quint64> lengths = joinedLengths(result, input);
        QCOMPARE(lengths.size(), parts);
        quint64 cut = 0;
        for (qint64 k = 1; k < parts; ++k) {
            // Each cut position is the running sum of the piece lengths before it.
            cut += lengths[k - 1];
            const quint64 planned = plain.plan.pieceStart(k);
            QVERIFY2(levelAround(audio, cut, halfWindow) < pause,
                     qPrintable(QStringLiteral("cut %1 at sample %2").arg(k).arg(cut)));
            // A snapped cut stays within audio.rate samples, one second, of its planned place,
            // matching snapSeconds = 1.
            QVERIFY((cut > planned ? cut - planned : planned - cut) <= audio.rate);
        }
    }
};

// Runs the tests without a GUI application; the .moc include supplies the meta-object code for the
// Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFlacPlanCut)
#include "test_flac_plan_cut.moc"
