// SPDX-License-Identifier: GPL-3.0-or-later
// The levels read the quick way (the program's own frame finding and
// decoding, in one or two stretches) against libFLAC's decode of the same
// file: bin for bin, peak for peak; and every file it must not take (damage,
// a header's wrong length, bytes after the audio) left to libFLAC, which
// still gives the levels. Real files, real libFLAC.

#include "core/flac/decode/flac_scan.h"
#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_header.h"
#include "core/preview/file_levels.h"
#include "core/preview/frame_levels.h"

#include "flac_fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::FrameLevelsEnd)

namespace {

// Interleaved samples as a FLAC file of `bits` bits with the flac tool.
bool writeRaw(const QString &path, const std::vector<FLAC__int32> &samples, int bits, int channels,
              int rate)
{
    QByteArray raw;
    for (const FLAC__int32 sample : samples)
        for (int byte = 0; byte < bits / 8; ++byte)
            raw.append(char((quint32(sample) >> (8 * byte)) & 0xff));
    const QString rawPath = path + QStringLiteral(".raw");
    return fixtures::writeAll(rawPath, raw) &&
           fixtures::rawToFlac(rawPath, path, bits, channels, rate) && QFile::remove(rawPath);
}

// A tone that pauses every 1.3 s through ffmpeg, at `rate` Hz.
bool writeTone(const QString &path, int channels, const char *format, int rate, double seconds)
{
    return fixtures::ffmpeg(
        {"-f", "lavfi", "-i",
         QStringLiteral("aevalsrc=0.7*sin(2*PI*330*t)*gt(mod(t\\,1.3)\\,0.4):s=%1:d=%2")
             .arg(rate)
             .arg(seconds),
         "-ac", QString::number(channels), "-sample_fmt", format, path});
}

bool makeInput(const QString &kind, const QString &path)
{
    if (kind == "s16")
        return writeTone(path, 2, "s16", 44100, 9.5);
    if (kind == "s24")
        return writeTone(path, 2, "s32", 48000, 7.3);
    if (kind == "six channels")
        return writeTone(path, 6, "s16", 8000, 12.1);
    if (kind == "s8" || kind == "s32") {
        const int bits = kind == "s8" ? 8 : 32;
        // Full scale at the start (the most negative sample too), then quieter.
        std::vector<FLAC__int32> pcm = fixtures::noisyTone(8000 * 6, 1, std::ldexp(0.9, bits - 1),
                                                           0.05, 99, bits == 8 ? 30 : 8);
        pcm[3] = FLAC__int32(-(qint64(1) << (bits - 1)));
        pcm[4] = FLAC__int32((qint64(1) << (bits - 1)) - 1);
        return writeRaw(path, pcm, bits, 1, 8000);
    }
    if (kind == "variable block size")
        return fixtures::makeVariableBlocksize(path, 44100, 2, 4096 * 40 + 100, 1152 * 50 + 7);
    if (kind == "ID3v2 in front")
        return makeInput("s16", path) && fixtures::prependId3v2(path);
    if (kind == "header claims more" || kind == "header claims less")
        return makeInput("s16", path) &&
               fixtures::setHeaderTotal(path, kind.endsWith("more") ? 44100 * 10 : 44100 * 9);
    if (kind == "bytes after the audio" || kind == "ID3v1 at the end")
        return makeInput("s16", path) &&
               fixtures::writeAll(path, fixtures::readAll(path) +
                                            (kind.startsWith("ID3")
                                                 ? QByteArray("TAG") + QByteArray(125, ' ')
                                                 : QByteArray("not a frame")));
    if (kind.startsWith("damaged")) {
        // Forty bytes zeroed a fifth or four fifths into the audio.
        if (!makeInput("s16", path))
            return false;
        QByteArray data = fixtures::readAll(path);
        const qsizetype at = data.size() * (kind.endsWith("first half") ? 1 : 4) / 5;
        data.replace(at, 40, QByteArray(40, 0));
        return fixtures::writeAll(path, data);
    }
    return false;
}

// The peak codes of libFLAC's samples, every FileLevels::PeakBins bins.
std::vector<quint8> peaksOf(const fixtures::Decoded &decoded, unsigned binSamples)
{
    std::vector<quint8> peaks;
    const std::size_t group = std::size_t(binSamples) * FileLevels::PeakBins * decoded.channels;
    const double full = std::ldexp(1.0, int(decoded.bps) - 1);
    for (std::size_t at = 0; at < decoded.samples.size(); at += group) {
        const std::size_t end = std::min(decoded.samples.size(), at + group);
        qint64 peak = 0;
        for (std::size_t i = at; i < end; ++i)
            peak = std::max(peak, std::abs(qint64(decoded.samples[i])));
        peaks.push_back(FileLevels::peakCode(std::min(1.0, double(peak) / full)));
    }
    return peaks;
}

} // namespace

class TestFrameLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quickReadIsLibFlacs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<unsigned>("stretches");
        QTest::addColumn<FrameLevelsEnd>("end");
        const auto row = [](const char *name, const char *kind, unsigned stretches,
                            FrameLevelsEnd end) {
            QTest::newRow(name) << QString::fromLatin1(kind) << stretches << end;
        };
        const FrameLevelsEnd done = FrameLevelsEnd::Done, left = FrameLevelsEnd::Left;
        row("16-bit stereo, one stretch", "s16", 1, done);
        row("16-bit stereo, two stretches", "s16", 2, done);
        row("24-bit stereo", "s24", 2, done);
        row("8-bit mono, full scale", "s8", 2, done);
        row("six channels", "six channels", 2, done);
        row("variable block size", "variable block size", 2, done);
        // libFLAC takes the tag's footer for lost sync: its decode says what follows.
        row("after an ID3v2 tag with a footer: left", "ID3v2 in front", 2, left);
        row("32-bit: left", "s32", 2, left);
        row("header claims more: left", "header claims more", 2, left);
        row("header claims less: left", "header claims less", 2, left);
        row("header claims less, one stretch: left", "header claims less", 1, left);
        row("bytes after the audio: left", "bytes after the audio", 2, left);
        row("an ID3v1 tag after the audio", "ID3v1 at the end", 2, done);
        row("damaged in the first stretch: left", "damaged in the first half", 2, left);
        row("damaged in the second stretch: left", "damaged in the second half", 2, left);
        row("damaged, one stretch: left", "damaged in the second half", 1, left);
    }
    void quickReadIsLibFlacs()
    {
        QFETCH(QString, kind);
        QFETCH(unsigned, stretches);
        QFETCH(FrameLevelsEnd, end);
        QTemporaryDir dir;
        const QString input = dir.filePath("Input.flac");
        QVERIFY2(makeInput(kind, input), qPrintable(kind));
        const QByteArray before = fixtures::readAll(input);
        const FlacHeader header = readFlacHeader(input);
        QVERIFY(header.info.valid);
        const unsigned binSamples = flacPlanBinSamples(header.info.sampleRate);

        FileLevels quick;
        quick.binSamples = binSamples;
        quint64 heard = 0;
        const FrameLevelsEnd got = computeFrameLevels(
            input, header, stretches, nullptr, [&](quint64 samples) { heard += samples; }, &quick);
        QCOMPARE(got, end);
        // libFLAC's one pass: the cutter's scan and the samples themselves.
        const FlacScan scan = scanFlac(input, binSamples, nullptr);
        QVERIFY(!scan.failure && !scan.stopped);
        if (end == FrameLevelsEnd::Done) {
            const fixtures::Decoded decoded = fixtures::decodeFlac(input);
            // libFLAC reads an ID3v1 tag as lost sync, after all the audio.
            QVERIFY(decoded.ok || kind == "ID3v1 at the end");
            QCOMPARE(quick.samples(), decoded.length());
            QCOMPARE(heard, decoded.length());
            QCOMPARE(quick.scan.levels.size(), scan.levels.size());
            QVERIFY(quick.scan.levels == scan.levels);
            QVERIFY(quick.peaks == peaksOf(decoded, binSamples));
            QCOMPARE(bool(quick.tags), !fixtures::blocksOfType(input, 4).isEmpty());
        }
        // Whichever way, the file's levels are the scan's and the file is untouched.
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY2(levels.ok, qPrintable(levels.failure.text));
        QCOMPARE(levels.scan.samples, scan.samples);
        QVERIFY(levels.scan.levels == scan.levels);
        if (end == FrameLevelsEnd::Done)
            QCOMPARE(levels.damaged, QString());
        QCOMPARE(fixtures::readAll(input), before);
    }

    // Stopped, it says so and holds no levels.
    void stopped()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Input.flac");
        QVERIFY(makeInput("s16", input));
        const FlacHeader header = readFlacHeader(input);
        FileLevels levels;
        levels.binSamples = flacPlanBinSamples(header.info.sampleRate);
        std::atomic<bool> stop{true};
        QCOMPARE(computeFrameLevels(input, header, 2, &stop, {}, &levels), FrameLevelsEnd::Stopped);
        QVERIFY(levels.scan.levels.empty());
    }
};

QTEST_GUILESS_MAIN(TestFrameLevels)
#include "test_frame_levels.moc"
