// SPDX-License-Identifier: GPL-3.0-or-later
// The level counter against a sum written out sample by sample: planes (as
// libFLAC hands them) and interleaved bytes (as the frame decoder writes
// them) fed in pieces that straddle the bins, on the vector paths and the
// plain ones, with the extremes of every sample size.

#include "core/flac/decode/flac_md5_bytes.h"
#include "core/flac/decode/level_counter.h"
#include "core/flac/format/flac_cpu.h"

#include <QTest>
#include <cmath>
#include <vector>

using namespace tessaline;

namespace {

struct Bin
{
    double energy = 0;
    quint64 values = 0;
    double peak = 0;
    bool operator==(const Bin &other) const
    {
        return energy == other.energy && values == other.values && peak == other.peak;
    }
};

constexpr unsigned BinSamples = 441;
// Pieces of odd lengths, over and over: some inside a bin, some across several.
constexpr unsigned Pieces[] = {1000, 37, 4096, 1, 440, 2205};

// Planes of `frames` samples of `bits` bits: noise from a fixed seed at all
// levels, each plane starting with the most negative and most positive values.
std::vector<std::vector<FLAC__int32>> makePlanes(unsigned channels, unsigned bits, unsigned frames,
                                                 qint64 limit)
{
    std::vector<std::vector<FLAC__int32>> planes(channels, std::vector<FLAC__int32>(frames));
    quint32 seed = 2024;
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < frames; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Louder and quieter stretches, so that peaks differ bin by bin.
            const qint64 range = std::max<qint64>(1, limit >> ((i / 700) % 9));
            planes[c][i] = FLAC__int32(qint64(seed % quint32(2 * range)) - range);
        }
    for (unsigned c = 0; c < channels; ++c) {
        planes[c][0] = FLAC__int32(-(qint64(1) << (bits - 1)));
        planes[c][1] = FLAC__int32((qint64(1) << (bits - 1)) - 1);
    }
    return planes;
}

// The bins as the counter's rules say, one sample at a time.
std::vector<Bin> expectedBins(const std::vector<std::vector<FLAC__int32>> &planes, unsigned bits)
{
    const unsigned shift = bits > 24 ? bits - 24 : 0;
    const std::size_t frames = planes.front().size();
    std::vector<Bin> bins;
    for (std::size_t from = 0; from < frames; from += BinSamples) {
        const std::size_t to = std::min(frames, from + BinSamples);
        quint64 squares = 0, peak = 0;
        for (const std::vector<FLAC__int32> &plane : planes)
            for (std::size_t i = from; i < to; ++i) {
                const qint64 top = qint64(plane[i]) >> shift;
                squares += quint64(top * top);
                peak = std::max<quint64>(peak, quint64(std::abs(qint64(plane[i]))));
            }
        Bin bin;
        bin.energy = std::ldexp(double(squares), -2 * int(std::min(bits, 24u) - 1));
        bin.values = (to - from) * planes.size();
        bin.peak = std::min(1.0, double(peak) / std::ldexp(1.0, int(bits) - 1));
        bins.push_back(bin);
    }
    return bins;
}

} // namespace

class TestLevelCounter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setFlacPlainPaths(false); }

    void countsEverySample_data()
    {
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<qint64>("limit"); // the noise's largest magnitude
        QTest::addColumn<bool>("plain");
        const auto row = [](const char *name, unsigned channels, unsigned bits, qint64 limit) {
            for (const bool plain : {false, true})
                QTest::addRow("%s%s", name, plain ? " [plain]" : "")
                    << channels << bits << limit << plain;
        };
        row("8-bit mono", 1, 8, 127);
        row("12-bit stereo", 2, 12, 2047);
        row("16-bit stereo", 2, 16, 32767);
        row("16-bit, six channels", 6, 16, 32767);
        row("20-bit stereo", 2, 20, (1 << 19) - 1);
        row("24-bit stereo", 2, 24, (1 << 23) - 1);
        row("32-bit stereo (planes only)", 2, 32, (qint64(1) << 31) - 1);
        // Planes libFLAC would never hand over for 16 bits: counted whole all the same.
        row("16-bit stream, larger samples (planes only)", 2, 16, 100000);
    }
    void countsEverySample()
    {
        QFETCH(unsigned, channels);
        QFETCH(unsigned, bits);
        QFETCH(qint64, limit);
        QFETCH(bool, plain);
        setFlacPlainPaths(plain);
        const unsigned frames = 30000;
        const std::vector<std::vector<FLAC__int32>> planes =
            makePlanes(channels, bits, frames, limit);
        const std::vector<Bin> expected = expectedBins(planes, bits);

        std::vector<Bin> fromPlanes;
        LevelCounter counter(BinSamples);
        counter.setFormat(channels, bits);
        const auto keep = [](std::vector<Bin> &bins) {
            return [&bins](double energy, quint64 values, double peak) {
                bins.push_back({energy, values, peak});
            };
        };
        std::vector<const FLAC__int32 *> pointers;
        for (const std::vector<FLAC__int32> &plane : planes)
            pointers.push_back(plane.data());
        for (unsigned at = 0, piece = 0; at < frames; ++piece) {
            const unsigned count = std::min(frames - at, Pieces[piece % std::size(Pieces)]);
            counter.addPlanes(pointers.data(), at, count, keep(fromPlanes));
            at += count;
        }
        counter.finish(keep(fromPlanes));
        QCOMPARE(fromPlanes.size(), expected.size());
        QVERIFY(fromPlanes == expected);

        if (bits > 24 || limit >= (qint64(1) << (bits - 1)))
            return;
        const unsigned width = (bits + 7) / 8;
        std::vector<uint8_t> bytes(std::size_t(frames) * channels * width);
        writeMd5Bytes(pointers.data(), channels, frames, width, bytes.data());
        std::vector<Bin> fromBytes;
        LevelCounter interleaved(BinSamples);
        interleaved.setFormat(channels, bits);
        for (unsigned at = 0, piece = 0; at < frames; ++piece) {
            const unsigned count = std::min(frames - at, Pieces[piece % std::size(Pieces)]);
            interleaved.addInterleaved(bytes.data() + std::size_t(at) * channels * width, width,
                                       count, keep(fromBytes));
            at += count;
        }
        interleaved.finish(keep(fromBytes));
        QVERIFY(fromBytes == expected);
    }
};

QTEST_GUILESS_MAIN(TestLevelCounter)
#include "test_level_counter.moc"
