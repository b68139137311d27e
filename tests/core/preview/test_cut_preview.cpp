// SPDX-License-Identifier: GPL-3.0-or-later
// A file's levels from one decode, the plan the preview draws from them, the
// cache of levels, and the audio around a cut. Real files, real libFLAC.

#include "core/flac/flac_cutter.h"
#include "core/preview/clip_job.h"
#include "core/preview/cut_audio.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/preview/levels_cache.h"
#include "core/preview/levels_job.h"
#include "core/timing/split_timing.h"

#include "flac_fixtures.h"

#include <FLAC/metadata.h>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tessaline;

Q_DECLARE_METATYPE(std::shared_ptr<const tessaline::FileLevels>)

namespace {

// 12 s of stereo 44.1 kHz: a tone that pauses for 0.4 s every 1.3 s, so
// that cuts moved into pauses land away from where they were planned.
bool makeSpeech(const QString &path, const QString &extra = QString())
{
    QStringList arguments{
        "-f",          "lavfi",
        "-i",          "aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1.3)\\,0.4):s=44100:d=12",
        "-ac",         "2",
        "-sample_fmt", "s16"};
    if (!extra.isEmpty())
        arguments << "-metadata" << extra;
    return fixtures::ffmpeg(arguments << path);
}

std::function<QString(qint64)> namesIn(const QString &folder)
{
    return [folder](qint64 n) -> QString {
        return folder + QStringLiteral("/Album-%1.flac").arg(n, 4, 10, QLatin1Char('0'));
    };
}

std::vector<quint64> startsOf(const CutPreview &preview)
{
    std::vector<quint64> starts;
    for (const CutPreview::Piece &piece : preview.pieces)
        starts.push_back(piece.start);
    return starts;
}

// Where a real cut put its cuts: the running sum of its pieces' decoded lengths.
std::vector<quint64> cutStarts(const QString &input, const QString &out, qint64 interval,
                               const FlacPlanOptions &options)
{
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = interval;
    request.options = options;
    request.options.outputFolder = out;
    request.workers = 2;
    request.piecePath = namesIn(out);
    const FlacCutResult result = cutFlac(request, nullptr, nullptr);
    std::vector<quint64> starts;
    quint64 at = 0;
    for (const FlacCutResult::Piece &piece : result.pieces) {
        if (!piece.failure.text.isEmpty())
            return {};
        starts.push_back(at);
        at += fixtures::decodeFlac(piece.path).length();
    }
    return starts;
}

// Mono samples of `bits` bits at 8 kHz as a FLAC file, exactly these samples.
template <typename Sample>
bool writeMono(const QString &path, const std::vector<Sample> &samples, int bits = 16)
{
    QByteArray raw;
    for (const Sample sample : samples)
        for (int byte = 0; byte < bits / 8; ++byte)
            raw.append(char((quint32(qint32(sample)) >> (8 * byte)) & 0xff));
    const QString rawPath = path + QStringLiteral(".raw");
    return fixtures::writeAll(rawPath, raw) && fixtures::rawToFlac(rawPath, path, bits, 1, 8000) &&
           QFile::remove(rawPath);
}

} // namespace

class TestCutPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<std::shared_ptr<const FileLevels>>(); }

    // Loud seconds read loud and silent ones silent, and the energies are the
    // cutter's own scan's to the bit.
    void levelsOfLoudAndSilentStretches()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Stretches.flac");
        // 0-2 s full-scale square wave, 2-4 s silence, 4-6 s a quarter-scale tone.
        // Both channels given: ffmpeg's own upmix would lower the level by 3 dB.
        const QString shape =
            QStringLiteral("if(lt(t\\,2)\\,if(lt(mod(t*100\\,1)\\,0.5)\\,0.999\\,-0.999)\\,"
                           "if(lt(t\\,4)\\,0\\,0.25*sin(2*PI*300*t)))");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i",
                                  "aevalsrc=" + shape + "|" + shape + ":s=48000:d=6", "-sample_fmt",
                                  "s16", input}));
        std::vector<double> reported;
        const FileLevels levels =
            computeFileLevels(input, nullptr, [&](double f) { reported.push_back(f); });
        QVERIFY2(levels.ok, qPrintable(levels.failure.text));
        QCOMPARE(levels.samples(), quint64(6 * 48000));
        QVERIFY(levels.damaged.isEmpty());
        QVERIFY(!reported.empty());
        QCOMPARE(reported.back(), 1.0);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));

        const FileLevels::Level loud = levels.levelOf(10000, 86000);
        QVERIFY2(loud.peak > 0.99f && loud.rms > 0.98f, qPrintable(QString::number(loud.rms)));
        const FileLevels::Level silent = levels.levelOf(2 * 48000 + 2400, 4 * 48000 - 2400);
        QCOMPARE(silent.peak, 0.0f);
        QCOMPARE(silent.rms, 0.0f);
        const FileLevels::Level quiet = levels.levelOf(4 * 48000 + 2400, 6 * 48000 - 2400);
        QVERIFY(quiet.peak > 0.24f && quiet.peak < 0.26f);
        QVERIFY(qAbs(quiet.rms - 0.25f / std::sqrt(2.0f)) < 0.01f);

        const FlacScan scan = scanFlac(input, flacPlanBinSamples(48000), nullptr);
        QCOMPARE(levels.scan.samples, scan.samples);
        QVERIFY(levels.scan.levels == scan.levels);
    }

    // A file over a minute is decoded as two halves at once: joined, they
    // are one pass to the bit, also where the header's length is wrong.
    void halvesJoinAsOnePass_data()
    {
        QTest::addColumn<qint64>("headerError"); // samples added to the header's length
        QTest::newRow("the header's length") << qint64(0);
        QTest::newRow("the header claims more") << qint64(3000000);
        QTest::newRow("the header claims less") << qint64(-1000001);
    }
    void halvesJoinAsOnePass()
    {
        QFETCH(qint64, headerError);
        QTemporaryDir dir;
        const QString input = dir.filePath("Long.flac");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i",
                                  "aevalsrc=0.6*sin(2*PI*330*t)*gt(mod(t\\,1.7)\\,0.5):s=22050:d="
                                  "130.3",
                                  "-ac", "2", "-sample_fmt", "s16", input}));
        const quint64 samples = quint64(130.3 * 22050);
        QVERIFY(fixtures::setHeaderTotal(input, quint64(qint64(samples) + headerError)));
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        const FlacScan scan = scanFlac(input, flacPlanBinSamples(22050), nullptr);
        QCOMPARE(levels.samples(), samples);
        QCOMPARE(levels.scan.levels.size(), scan.levels.size());
        QVERIFY(levels.scan.levels == scan.levels);
        QCOMPARE(levels.peaks.size(), (scan.levels.size() + 1) / FileLevels::PeakBins);
        // The middle's peaks are the tone's, not a seam of silence.
        const quint64 middle = samples / 2;
        const float loudest = levels.levelOf(0, samples).peak;
        QVERIFY(loudest > 0.4f);
        QCOMPARE(levels.levelOf(middle - 22050, middle + 22050).peak, loudest);
    }

    // A damaged tag block is no damage of the audio: the levels come out
    // whole and the same as with a sound block, in one pass and in halves.
    void levelsPastADamagedTagBlock_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("title"); // the TITLE read from it; empty: none
        const QList<QByteArray> two{"TITLE=Two tags", "ARTIST=Someone"};
        const QByteArray claims16 = fixtures::tagBlockData("fixture", 16, {"TITLE=Damaged"});
        const QByteArray vendorPastEnd = fixtures::tagBlockData("fixture", 1, {"X=y"}).left(10);
        QTest::newRow("claims 16, holds 1") << claims16 << 12.0 << QByteArray("TITLE=Damaged");
        QTest::newRow("claims 3, holds 2")
            << fixtures::tagBlockData("fixture", 3, two) << 12.0 << QByteArray("TITLE=Two tags");
        QTest::newRow("the second tag cut short by the block's end")
            << fixtures::tagBlockData("fixture", 2, two).chopped(3) << 12.0
            << QByteArray("TITLE=Two tags");
        QTest::newRow("a tag that is no NAME=value")
            << fixtures::tagBlockData("fixture", 3, {"TITLE=Kept", "garbage"}) << 12.0
            << QByteArray("TITLE=Kept");
        QTest::newRow("the encoder's name runs past the block")
            << vendorPastEnd << 12.0 << QByteArray();
        QTest::newRow("claims 16, holds 1, in halves")
            << claims16 << 75.0 << QByteArray("TITLE=Damaged");
        QTest::newRow("the encoder's name runs past the block, in halves")
            << vendorPastEnd << 75.0 << QByteArray();
    }
    void levelsPastADamagedTagBlock()
    {
        QFETCH(QByteArray, block);
        QFETCH(double, seconds);
        QFETCH(QByteArray, title);
        QTemporaryDir dir;
        const QString sound = dir.filePath("Sound.flac");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i",
                                  QString("aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1.3)\\,0.4):"
                                          "s=44100:d=%1")
                                      .arg(seconds),
                                  "-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Sound",
                                  sound}));
        const QString damaged = dir.filePath("Damaged.flac");
        QVERIFY(QFile::copy(sound, damaged));
        QVERIFY(fixtures::replaceBlock(damaged, 4, block));
        const FileLevels expected = computeFileLevels(sound, nullptr, {});
        QVERIFY(expected.ok);
        const FileLevels levels = computeFileLevels(damaged, nullptr, {});
        QVERIFY2(levels.ok, qPrintable(levels.failure.text));
        QVERIFY2(levels.damaged.isEmpty(), qPrintable(levels.damaged));
        QCOMPARE(levels.samples(), quint64(seconds * 44100));
        QVERIFY(levels.scan.levels == expected.scan.levels);
        QVERIFY(levels.peaks == expected.peaks);
        // The titles of numbered pieces come from the tags that can be read.
        QByteArray found;
        if (levels.tags) {
            const int at =
                FLAC__metadata_object_vorbiscomment_find_entry_from(levels.tags.get(), 0, "TITLE");
            if (at >= 0) {
                const auto &entry = levels.tags->data.vorbis_comment.comments[at];
                found = QByteArray(reinterpret_cast<const char *>(entry.entry), int(entry.length));
            }
        }
        QCOMPARE(found, title);
    }

    void levelsOfWhatIsNotFlac()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath("notes.flac");
        QVERIFY(fixtures::writeAll(text, "no audio here"));
        const FileLevels levels = computeFileLevels(text, nullptr, {});
        QVERIFY(!levels.ok);
        QVERIFY(bool(levels.failure));
        QVERIFY(bool(planCutPreview(levels, text, 3, {}, namesIn(dir.path())).failure));
        QVERIFY(!computeFileLevels(dir.filePath("missing.flac"), nullptr, {}).ok);
    }

    // The preview's cuts are where a real cut with the same options cuts.
    void cutsWhereTheCutterCuts_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<qint64>("minLast");
        QTest::addColumn<qint64>("snap");
        QTest::addColumn<bool>("number");
        QTest::addColumn<std::vector<quint64>>("planned"); // before any move
        QTest::newRow("every 5 s") << qint64(5) << qint64(0) << qint64(0) << qint64(0) << false
                                   << std::vector<quint64>{0, 220500, 441000};
        QTest::newRow("every 5 s, min-last 3 s") << qint64(5) << qint64(0) << qint64(3) << qint64(0)
                                                 << false << std::vector<quint64>{0, 220500};
        QTest::newRow("5 parts") << qint64(300) << qint64(5) << qint64(0) << qint64(0) << true
                                 << std::vector<quint64>{0, 105840, 211680, 317520, 423360};
        QTest::newRow("every 3 s, cuts moved within 1 s")
            << qint64(3) << qint64(0) << qint64(0) << qint64(1) << false
            << std::vector<quint64>{0, 132300, 264600, 396900};
        QTest::newRow("5 parts, moved within 1 s, numbered")
            << qint64(300) << qint64(5) << qint64(0) << qint64(1) << true
            << std::vector<quint64>{0, 105840, 211680, 317520, 423360};
    }
    void cutsWhereTheCutterCuts()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, parts);
        QFETCH(qint64, minLast);
        QFETCH(qint64, snap);
        QFETCH(bool, number);
        QFETCH(std::vector<quint64>, planned);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeSpeech(input, "title=Talk"));
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        FlacPlanOptions options;
        options.parts = parts;
        options.minLastSeconds = minLast;
        options.snapSeconds = snap;
        options.number = number;
        const CutPreview preview = planCutPreview(levels, input, interval, options, namesIn(out));
        QVERIFY2(!preview.failure, qPrintable(preview.failure.text));

        std::vector<quint64> plannedNow;
        for (const CutPreview::Piece &piece : preview.pieces)
            plannedNow.push_back(piece.planned);
        QCOMPARE(plannedNow, planned);
        const std::vector<quint64> starts = startsOf(preview);
        QCOMPARE(starts, cutStarts(input, out, interval, options));

        const quint64 reach = quint64(snap) * 44100;
        QCOMPARE(preview.reach, reach);
        int moved = 0;
        for (const CutPreview::Piece &piece : preview.pieces) {
            QVERIFY(piece.start + reach >= piece.planned && piece.start <= piece.planned + reach);
            moved += preview.moved(piece) ? 1 : 0;
            QCOMPARE(piece.path, namesIn(out)(piece.number));
            QCOMPARE(
                piece.title,
                number ? QStringLiteral("Talk (%1/%2)").arg(piece.number).arg(preview.pieces.size())
                       : QString());
        }
        QCOMPARE(moved > 0, snap > 0);
        quint64 total = 0;
        for (const CutPreview::Piece &piece : preview.pieces)
            total += piece.length;
        QCOMPARE(total, quint64(12 * 44100));
    }

    // A cue sheet's tracks: the preview's pieces are the cutter's, with
    // their names and titles from the sheet; a file without a sheet shows
    // pieces of the interval.
    void showsTheTracksOfACueSheet()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeSpeech(input, "title=Talk"));
        FlacPlanOptions options;
        options.kind = FlacPlanKind::CueTracks;
        options.outputFolder = out;
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        QCOMPARE(startsOf(planCutPreview(levels, input, 5, options, namesIn(out))),
                 (std::vector<quint64>{0, 220500, 441000}));

        QVERIFY(fixtures::writeAll(dir.filePath("Album.cue"),
                                   "TITLE \"Talks\"\nFILE \"Album.wav\" WAVE\n"
                                   "TRACK 01 AUDIO\nTITLE \"Hello\"\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nTITLE \"World\"\nINDEX 00 00:04:00\n"
                                   "INDEX 01 00:04:50\n"));
        for (const bool ownGap : {false, true}) {
            options.cue.gapsToOwnTrack = ownGap;
            const CutPreview preview = planCutPreview(levels, input, 5, options, namesIn(out));
            QVERIFY2(!preview.failure, qPrintable(preview.failure.text));
            const quint64 second = ownGap ? 4 * 44100 : 4 * 44100 + 50 * 588;
            QCOMPARE(startsOf(preview), (std::vector<quint64>{0, second}));
            QCOMPARE(startsOf(preview), cutStarts(input, out, 5, options));
            QCOMPARE(preview.pieces[0].path, out + "/01 - Hello.flac");
            QCOMPARE(preview.pieces[1].path, out + "/02 - World.flac");
            QCOMPARE(preview.pieces[1].title, QStringLiteral("World"));
            QDir(out).removeRecursively();
            QVERIFY(QDir().mkpath(out));
        }
    }

    // Two pauses whose levels differ by less than the levels' step are
    // equally quiet to the pause search: the nearer one takes the cut, in
    // the preview and in the real cut alike, though the other is quieter by
    // a hair.
    void levelsStepMovesBothCutsAlike()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        // 4 s loud, with a pause of 0.2 s 0.8 s before the middle and one of
        // 0.2 s 0.25 s after it, a thousandth louder.
        std::vector<qint16> samples(32000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = i % 2 ? 20000 : -20000;
        for (std::size_t i = 8800; i < 10400; ++i)
            samples[i] = 100;
        for (std::size_t i = 18000; i < 19600; ++i)
            samples[i] = i % 10 ? 100 : 101;
        QVERIFY(writeMono(input, samples));
        const double far = 100.0 * 100 / (32768.0 * 32768);
        const double near = (9 * 100.0 * 100 + 101 * 101) / 10 / (32768.0 * 32768);
        QVERIFY(far < near);
        QCOMPARE(BinLevels::encode(far), BinLevels::encode(near));

        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        FlacPlanOptions options;
        options.parts = 2;
        options.snapSeconds = 1;
        const CutPreview preview = planCutPreview(levels, input, 300, options, namesIn(out));
        QVERIFY2(!preview.failure, qPrintable(preview.failure.text));
        // The first window of ten 5 ms bins wholly in the nearer pause: the
        // cut at its middle bin.
        const std::vector<quint64> expected{0, 18200};
        QCOMPARE(startsOf(preview), expected);
        QCOMPARE(cutStarts(input, out, 300, options), expected);
    }

    // A bin's level in dBFS, as the cutter's scan and the preview read it,
    // for every sample size.
    void binLevelsInDbfs_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("16 bits") << 16;
        QTest::newRow("24 bits") << 24;
        QTest::newRow("32 bits") << 32;
    }
    void binLevelsInDbfs()
    {
        QFETCH(int, bits);
        QTemporaryDir dir;
        const QString input = dir.filePath("Steps.flac");
        // 1 s half-scale square wave, 1 s digital silence, 1 s at 100 16-bit
        // steps.
        const qint32 step = qint32(1) << (bits - 16);
        std::vector<qint32> samples(24000, 0);
        for (std::size_t i = 0; i < 8000; ++i)
            samples[i] = i % 2 ? 16384 * step : -16384 * step;
        for (std::size_t i = 16000; i < 24000; ++i)
            samples[i] = 100 * step;
        QVERIFY(writeMono(input, samples, bits));
        const FlacScan scan = scanFlac(input, flacPlanBinSamples(8000), nullptr);
        QVERIFY(!scan.failure && !scan.stopped);
        QCOMPARE(scan.levels.size(), std::size_t(600));
        const double half = 20 * std::log10(0.5), hundred = 20 * std::log10(100 / 32768.0);
        for (std::size_t bin = 0; bin < scan.levels.size(); ++bin) {
            const double db = scan.levels.dbfs(bin);
            const bool right = bin < 200   ? std::abs(db - half) < 0.03
                               : bin < 400 ? std::isinf(db) && db < 0
                                           : std::abs(db - hundred) < 0.03;
            if (!right)
                QFAIL(qPrintable(QStringLiteral("bin %1: %2 dBFS").arg(bin).arg(db)));
        }
        QVERIFY(computeFileLevels(input, nullptr, {}).scan.levels == scan.levels);
    }

    // An option changed: the same levels, read from the cache; the file
    // changed: decoded again.
    void cacheFollowsTheFile()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac");
        QVERIFY(makeSpeech(input));
        LevelsCache cache;
        LevelsJob job(&cache);
        QSignalSpy done(&job, &LevelsJob::finished);
        job.start(input);
        QVERIFY(done.wait(60000));
        QVERIFY(!job.fromCache());
        const auto first = done.takeFirst().at(0).value<std::shared_ptr<const FileLevels>>();
        QVERIFY(first && first->ok);

        const CutPreview every3 = planCutPreview(*first, input, 3, {}, namesIn(dir.path()));
        FlacPlanOptions snap;
        snap.snapSeconds = 1;
        job.start(input);
        QVERIFY(done.wait(60000));
        QVERIFY(job.fromCache());
        const auto again = done.takeFirst().at(0).value<std::shared_ptr<const FileLevels>>();
        QCOMPARE(again.get(), first.get());
        QVERIFY(startsOf(planCutPreview(*again, input, 3, snap, namesIn(dir.path()))) !=
                startsOf(every3));

        // Same size, another time of change: a new file for the cache.
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(!cache.find(input));
        job.start(input);
        QVERIFY(done.wait(60000));
        QVERIFY(!job.fromCache());
        // Other audio of another length.
        QVERIFY(fixtures::makeTone(input, 2.0));
        QVERIFY(!cache.find(input));
        job.start(input);
        QVERIFY(done.wait(60000));
        QVERIFY(!job.fromCache());
        QCOMPARE(done.takeLast().at(0).value<std::shared_ptr<const FileLevels>>()->samples(),
                 quint64(2 * 44100));
    }

    // Destroying the job while it decodes stops it and sends nothing.
    void cancelledDecodeSendsNothing()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Long.flac");
        QVERIFY(fixtures::makeTone(input, 600.0));
        LevelsCache cache;
        auto job = std::make_unique<LevelsJob>(&cache);
        QSignalSpy done(job.get(), &LevelsJob::finished);
        job->start(input);
        job->cancel();
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 0);
        QCOMPARE(cache.size(), 0);
        job.reset();
    }

    // The audio a listen around a cut plays is the file's own samples there.
    void clipIsTheDecodedAudio_data()
    {
        QTest::addColumn<QString>("format"); // sample format for ffmpeg
        QTest::addColumn<double>("at");      // seconds
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("frames");
        QTest::newRow("16 bits, mid-file")
            << "s16" << 6.0 << quint64(3 * 44100) << quint64(6 * 44100);
        QTest::newRow("16 bits, 1 s in: cut short at the start")
            << "s16" << 1.0 << quint64(0) << quint64(4 * 44100);
        QTest::newRow("16 bits, 1 s before the end")
            << "s16" << 11.0 << quint64(8 * 44100) << quint64(4 * 44100);
        QTest::newRow("24 bits, mid-file")
            << "s32" << 5.5 << quint64(2.5 * 44100) << quint64(6 * 44100);
    }
    void clipIsTheDecodedAudio()
    {
        QFETCH(QString, format);
        QFETCH(double, at);
        QFETCH(quint64, first);
        QFETCH(quint64, frames);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac");
        QStringList arguments{"-f",  "lavfi", "-i",          "sine=f=440:r=44100:d=12",
                              "-ac", "2",     "-sample_fmt", format};
        if (format == "s32")
            arguments << "-bits_per_raw_sample"
                      << "24";
        QVERIFY(fixtures::ffmpeg(arguments << input));
        const fixtures::Decoded whole = fixtures::decodeFlac(input);
        QVERIFY(whole.ok);
        const PcmClip clip = decodeClip(input, quint64(at * 44100), 3 * 44100, 3 * 44100);
        QVERIFY2(!clip.failure, qPrintable(clip.failure.text));
        QCOMPARE(clip.rate, 44100u);
        QCOMPARE(clip.channels, 2u);
        QCOMPARE(clip.first, first);
        QCOMPARE(clip.frames, frames);
        const unsigned width = whole.bps <= 16 ? 2 : 4;
        QCOMPARE(clip.bytesPerSample, width);
        QCOMPARE(quint64(clip.data.size()), frames * 2 * width);
        const int shift = int(width * 8 - whole.bps);
        for (quint64 i = 0; i < frames * 2; ++i) {
            const qint64 expected = qint64(whole.samples[first * 2 + i]) * (qint64(1) << shift);
            qint64 got = 0;
            if (width == 2) {
                qint16 v;
                std::memcpy(&v, clip.data.constData() + i * 2, 2);
                got = v;
            } else {
                qint32 v;
                std::memcpy(&v, clip.data.constData() + i * 4, 4);
                got = v;
            }
            if (got != expected)
                QFAIL(qPrintable(
                    QStringLiteral("sample %1: %2, not %3").arg(i).arg(got).arg(expected)));
        }
    }

    // The clip is decoded off the asking thread; a second request stops the
    // first, and only the clip last asked for arrives. A file that cannot be
    // read sends its failure.
    void clipJobSendsTheLastClipOnly()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=12", "-ac", "2",
                                  "-sample_fmt", "s16", input}));
        ClipJob job;
        QSignalSpy ready(&job, &ClipJob::clipReady);
        job.request(input, 2 * 44100, 44100, 44100);
        job.request(input, 8 * 44100, 44100, 44100);
        QVERIFY(ready.wait());
        QTest::qWait(100); // nothing of the first request comes after
        QCOMPARE(ready.size(), 1);
        const PcmClip clip = ready.at(0).at(0).value<PcmClip>();
        QVERIFY2(!clip.failure, qPrintable(clip.failure.text));
        QCOMPARE(clip.first, quint64(7 * 44100));
        QCOMPARE(clip.frames, quint64(2 * 44100));

        job.request(dir.filePath("none.flac"), 0, 44100, 44100);
        QVERIFY(ready.wait());
        QCOMPARE(ready.at(1).at(0).value<PcmClip>().failure.kind, FailureKind::Unreadable);
    }
};

QTEST_GUILESS_MAIN(TestCutPreview)
#include "test_cut_preview.moc"
