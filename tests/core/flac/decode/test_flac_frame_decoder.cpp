// SPDX-License-Identifier: GPL-3.0-or-later
// The copy cutter's own frame decoder: every frame libFLAC's encoder writes,
// whatever its settings, must decode to exactly the samples that went in, as
// the bytes FLAC's MD5 covers; what it does not take (32 bits, damaged
// frames) it must leave to libFLAC without reading past the frame. Each
// case runs with the processor's fast paths and with the plain ones forced.

#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/format/flac_cpu.h"
#include "core/flac/format/flac_frame.h"

#include "flac_fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace tessaline;

namespace {

enum class Signal {
    Music,     // chords and a little noise: linear prediction
    Silence,   // then a tone: constant subframes
    Noise,     // full-scale white noise: verbatim subframes
    LowBitsOff // music with the three low bits zero: "wasted" bits
};

struct Encoding : fixtures::FrameEncoding
{
    Signal signal = Signal::Music;
};

std::vector<FLAC__int32> makeSamples(const Encoding &e, unsigned frames)
{
    std::vector<FLAC__int32> pcm(std::size_t(frames) * e.channels);
    std::mt19937 random(11);
    const double full = std::ldexp(1.0, int(e.bits) - 1) - 1;
    for (unsigned i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        for (unsigned c = 0; c < e.channels; ++c) {
            double v = 0;
            switch (e.signal) {
            case Signal::Silence:
                v = i < frames / 2 ? 0 : 0.5 * std::sin(2 * M_PI * 440 * t);
                break;
            case Signal::Noise:
                v = std::uniform_real_distribution<double>(-1, 1)(random);
                break;
            default:
                v = 0.3 * std::sin(2 * M_PI * (220 + 30 * c) * t) +
                    0.2 * std::sin(2 * M_PI * 277 * t + c) + 0.1 * std::sin(2 * M_PI * 3520 * t) +
                    0.02 * std::uniform_real_distribution<double>(-1, 1)(random);
            }
            auto sample = FLAC__int32(std::lround(v * full));
            if (e.signal == Signal::LowBitsOff)
                sample &= ~FLAC__int32(7);
            pcm[std::size_t(i) * e.channels + c] = sample;
        }
    }
    return pcm;
}

// The frames libFLAC writes for `pcm`, one per entry, with every order and
// block size the format allows.
std::vector<std::vector<uint8_t>> encode(const Encoding &e, const std::vector<FLAC__int32> &pcm)
{
    fixtures::FrameEncoding settings = e;
    settings.subset = false;
    std::vector<std::vector<uint8_t>> frames;
    for (const QByteArray &frame : fixtures::encodeFrames(pcm, settings))
        frames.emplace_back(frame.begin(), frame.end());
    return frames;
}

// What FLAC's MD5 covers: interleaved, little-endian, whole bytes.
std::vector<uint8_t> md5Bytes(const std::vector<FLAC__int32> &pcm, unsigned bits)
{
    const unsigned width = (bits + 7) / 8;
    std::vector<uint8_t> out;
    for (const FLAC__int32 sample : pcm)
        for (unsigned b = 0; b < width; ++b)
            out.push_back(uint8_t(uint32_t(sample) >> (8 * b)));
    return out;
}

// A copy of `bytes` on the heap at exactly its size, so that the address
// sanitizer sees any read past it.
std::unique_ptr<uint8_t[]> exactCopy(const uint8_t *bytes, std::size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy(bytes, bytes + size, copy.get());
    return copy;
}

// Writes bits from the most significant on.
struct BitWriter
{
    std::vector<uint8_t> bytes;
    unsigned used = 0; // bits in the last byte
    void put(uint32_t value, unsigned n)
    {
        for (unsigned i = n; i-- > 0;) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> i) & 1) << (7 - used % 8));
            ++used;
        }
    }
    void rice(int32_t value, unsigned parameter)
    {
        const uint32_t folded = value < 0 ? uint32_t(-2 * value - 1) : uint32_t(2 * value);
        for (uint32_t q = folded >> parameter; q > 0; --q)
            put(0, 1);
        put(1, 1);
        if (parameter)
            put(folded, parameter);
    }
};

// A partition of residuals: Rice-coded with `parameter`, or (escape) stored
// plainly in `width` bits.
struct Partition
{
    bool escape = false;
    unsigned parameter = 0;
    unsigned width = 0;
};

} // namespace

Q_DECLARE_METATYPE(Encoding)

class TestFlacFrameDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setFlacPlainPaths(false); }

    void decodesWhatWentIn_data()
    {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<bool>("taken"); // false: every frame left to libFLAC
        QTest::addColumn<bool>("plain"); // the plain paths forced
        auto row = [](const char *name, Encoding e, bool taken = true) {
            for (const bool plain : {false, true})
                QTest::addRow("%s%s", name, plain ? " [plain]" : "") << e << taken << plain;
        };
        row("16-bit stereo, fixed predictors (level 0)", {{2, 16, 4096, 0}});
        row("16-bit stereo, level 5", {});
        row("16-bit stereo, level 8, exhaustive search", {{2, 16, 4096, 8, 0, true}});
        row("16-bit stereo, orders up to 32", {{2, 16, 4608, 8, 32}});
        row("16-bit stereo, left and right coded apart", {{2, 16, 4096, 8, 0, false, false}});
        row("16-bit stereo, silence then a tone",
            {{2, 16, 4096, 5, 0, false, true}, Signal::Silence});
        row("16-bit stereo, three low bits zero",
            {{2, 16, 4096, 5, 0, false, true}, Signal::LowBitsOff});
        row("16-bit stereo, blocks of 16", {{2, 16, 16, 5}});
        row("16-bit stereo, blocks of 1000", {{2, 16, 1000, 8}});
        row("16-bit stereo, blocks of 65535", {{2, 16, 65535, 5}});
        row("24-bit stereo, level 8", {{2, 24, 4096, 8, 0, true}});
        row("24-bit mono, white noise", {{1, 24, 4096, 5, 0, false, true}, Signal::Noise});
        row("20-bit, 6 channels", {{6, 20, 4096, 5}});
        row("12-bit stereo", {{2, 12, 4096, 8}});
        row("8-bit mono, orders up to 32", {{1, 8, 4096, 8, 32}});
        row("4-bit mono", {{1, 4, 1152, 5}});
        row("32-bit stereo: left to libFLAC", {{2, 32, 4096, 5}}, false);
    }
    void decodesWhatWentIn()
    {
        QFETCH(Encoding, encoding);
        QFETCH(bool, taken);
        QFETCH(bool, plain);
        setFlacPlainPaths(plain);
        const unsigned total = 3 * 65535 + 1234; // a short last frame too
        const std::vector<FLAC__int32> pcm = makeSamples(encoding, total);
        const std::vector<std::vector<uint8_t>> frames = encode(encoding, pcm);
        QVERIFY(!frames.empty());
        const std::vector<uint8_t> expected = md5Bytes(pcm, encoding.bits);

        // Frame by frame, then two at a time (the last one alone when odd).
        for (const std::size_t step : {1, 2}) {
            FlacFrameDecoder decoder(encoding.channels, encoding.bits);
            QCOMPARE(decoder.supported(), taken);
            std::vector<uint8_t> out(expected.size());
            std::size_t at = 0;
            for (std::size_t f = 0; f < frames.size(); f += step) {
                const auto frame = exactCopy(frames[f].data(), frames[f].size());
                unsigned samples = 0;
                if (step == 2 && f + 1 < frames.size()) {
                    const auto next = exactCopy(frames[f + 1].data(), frames[f + 1].size());
                    samples =
                        decoder.decodeTwo(frame.get(), frames[f].size(), next.get(),
                                          frames[f + 1].size(), out.data() + at, out.size() - at);
                } else {
                    samples = decoder.decode(frame.get(), frames[f].size(), out.data() + at,
                                             out.size() - at);
                }
                if (!taken) {
                    QCOMPARE(samples, 0u);
                    continue;
                }
                QVERIFY2(samples > 0, qPrintable(QString("frame %1 not taken").arg(f)));
                at += samples * decoder.sampleBytes();
            }
            if (taken) {
                QCOMPARE(at, expected.size());
                QVERIFY2(out == expected, qPrintable(QString("decoded samples differ from the "
                                                             "input's, %1 frame(s) at a time")
                                                         .arg(step)));
            }
        }
        // All the frames at once, handed over as planes: the samples that went in.
        std::vector<uint8_t> run;
        std::vector<uint32_t> sizes;
        for (const std::vector<uint8_t> &frame : frames) {
            run.insert(run.end(), frame.begin(), frame.end());
            sizes.push_back(uint32_t(frame.size()));
        }
        FlacFrameDecoder decoder(encoding.channels, encoding.bits);
        std::vector<FLAC__int32> planes;
        const std::size_t handed = decoder.decodeFramesToPlanes(
            run.data(), sizes.data(), sizes.size(), [&](const int32_t *const p[], unsigned n) {
                for (unsigned i = 0; i < n; ++i)
                    for (unsigned c = 0; c < encoding.channels; ++c)
                        planes.push_back(p[c][i]);
            });
        QCOMPARE(handed, taken ? frames.size() : std::size_t(0));
        if (taken)
            QVERIFY2(planes == pcm, "the planes differ from the input's samples");
    }

    // No encoder here writes partitions whose residuals are stored plainly
    // (the "escape" parameter): a frame made by hand has them, next to Rice
    // partitions of parameter 0 and 3.
    void escapedPartitions_data()
    {
        QTest::addColumn<unsigned>("method"); // 0: 4-bit parameters, 1: 5-bit
        QTest::addColumn<bool>("plain");
        for (const bool plain : {false, true}) {
            const char *paths = plain ? " [plain]" : "";
            QTest::addRow("4-bit parameters%s", paths) << 0u << plain;
            QTest::addRow("5-bit parameters%s", paths) << 1u << plain;
        }
    }
    void escapedPartitions()
    {
        QFETCH(unsigned, method);
        QFETCH(bool, plain);
        setFlacPlainPaths(plain);
        // A mono 16-bit frame header for blocks of 16, from the encoder.
        const Encoding encoding{{1, 16, 16, 5}};
        const std::vector<std::vector<uint8_t>> frames =
            encode(encoding, makeSamples(encoding, 16));
        QCOMPARE(frames.size(), std::size_t(1));
        FlacFrameInfo info;
        QVERIFY(readFlacFrameHeader(frames[0].data(), frames[0].size(), &info));

        // A fixed order-2 subframe, four partitions of four samples.
        const std::vector<Partition> partitions = {
            {true, 0, 7}, {true, 0, 0}, {false, 0, 0}, {false, 3, 0}};
        const std::vector<int32_t> warmUp = {1000, -1200};
        const std::vector<int32_t> residuals = {-64, 63, 0, 0, 0, 0, 1, -1, 2, 0, -20, 19, 7, -8};
        BitWriter bits;
        bits.bytes.assign(frames[0].begin(), frames[0].begin() + std::ptrdiff_t(info.length));
        bits.used = unsigned(info.length) * 8;
        bits.put(0x14, 8); // fixed, order 2, no wasted bits
        for (const int32_t sample : warmUp)
            bits.put(uint32_t(sample), 16);
        const unsigned parameterBits = method == 0 ? 4 : 5;
        bits.put(method, 2);
        bits.put(2, 4); // partition order
        std::size_t r = 0;
        for (std::size_t p = 0; p < partitions.size(); ++p) {
            const std::size_t count = p == 0 ? 2 : 4;
            if (partitions[p].escape) {
                bits.put((1u << parameterBits) - 1, parameterBits);
                bits.put(partitions[p].width, 5);
                for (std::size_t i = 0; i < count; ++i, ++r)
                    if (partitions[p].width)
                        bits.put(uint32_t(residuals[r]), partitions[p].width);
            } else {
                bits.put(partitions[p].parameter, parameterBits);
                for (std::size_t i = 0; i < count; ++i, ++r)
                    bits.rice(residuals[r], partitions[p].parameter);
            }
        }
        QCOMPARE(r, residuals.size());
        const uint16_t crc = flacCrc16(bits.bytes.data(), bits.bytes.size());
        bits.bytes.push_back(uint8_t(crc >> 8));
        bits.bytes.push_back(uint8_t(crc));

        std::vector<int32_t> samples = warmUp;
        for (const int32_t residual : residuals)
            samples.push_back(residual + 2 * samples.back() - samples[samples.size() - 2]);
        FlacFrameDecoder decoder(1, 16);
        std::vector<uint8_t> out(16 * 2);
        const auto frame = exactCopy(bits.bytes.data(), bits.bytes.size());
        QCOMPARE(decoder.decode(frame.get(), bits.bytes.size(), out.data(), out.size()), 16u);
        for (std::size_t i = 0; i < 16; ++i)
            QCOMPARE(int16_t(out[2 * i] | out[2 * i + 1] << 8), int16_t(samples[i]));
    }

    // Frames whose CRCs are right but whose samples do not fit in the
    // stream's bits: libFLAC drops them (as a CRC mismatch), so the decoder
    // must leave them to it rather than hash samples no player gives.
    void samplesOutOfRangeLeftToLibFlac_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("plain");
        // Found by fuzz_frame_decoder: a fixed order-4 left channel of 16
        // bits whose second warm-up sample went from 0x4000 to 0x4080, so
        // that the prediction runs out of range.
        const QByteArray fuzzed =
            QByteArray::fromHex("fff81988166e183fdf40803fdf3f7e005ad2b265552c8c2184314610c2189aea"
                                "a64d5eb2196be4c9d55a62184308e10c218465aaa899725a6135a564caaa5918"
                                "4308628c21843135d54c9abd6432d7c993aab4c4308611c2184308cb55400000"
                                "00aefc");
        // Left and side constant, left 32767 and side -1: right is 32768.
        BitWriter bits;
        for (const uint32_t byte : {0xFFu, 0xF8u, 0x19u, 0x88u, 0x00u})
            bits.put(byte, 8);
        bits.put(flacCrc8(bits.bytes.data(), bits.bytes.size()), 8);
        bits.put(0x00, 8); // constant
        bits.put(32767, 16);
        bits.put(0x00, 8);
        bits.put(0x1FFFF, 17); // the side channel has 17 bits
        const uint16_t crc = flacCrc16(bits.bytes.data(), bits.bytes.size());
        bits.bytes.push_back(uint8_t(crc >> 8));
        bits.bytes.push_back(uint8_t(crc));
        const QByteArray made(reinterpret_cast<const char *>(bits.bytes.data()),
                              qsizetype(bits.bytes.size()));
        for (const bool plain : {false, true}) {
            const char *paths = plain ? " [plain]" : "";
            QTest::addRow("fuzzed: a prediction out of range%s", paths) << fuzzed << plain;
            QTest::addRow("made: left minus side out of range%s", paths) << made << plain;
        }
    }
    void samplesOutOfRangeLeftToLibFlac()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, plain);
        setFlacPlainPaths(plain);
        const auto *bytes = reinterpret_cast<const uint8_t *>(frame.constData());
        const std::size_t size = std::size_t(frame.size());
        QCOMPARE(flacCrc16(bytes, size), uint16_t(0)); // a frame the scanner hands out

        // libFLAC, given the frame after a 16-bit stereo STREAMINFO, rejects it.
        QTemporaryDir dir;
        const QString path = dir.filePath("frame.flac");
        QByteArray info(34, 0);
        info[1] = char(16), info[2] = char(0xFF), info[3] = char(0xFF);
        info[10] = char(44100 >> 12), info[11] = char((44100 >> 4) & 0xFF);
        info[12] = char(((44100 & 0x0F) << 4) | (1 << 1) | 0), info[13] = char(0xF0);
        QVERIFY(fixtures::writeAll(path, QByteArray("fLaC\x80\x00\x00\x22", 8) + info + frame));
        QVERIFY(!fixtures::decodeFlac(path).ok);

        FlacFrameDecoder decoder(2, 16);
        std::vector<uint8_t> out(4096 * decoder.sampleBytes());
        const auto copy = exactCopy(bytes, size);
        QCOMPARE(decoder.decode(copy.get(), size, out.data(), out.size()), 0u);
        // Paired with a good frame, the pair is left to libFLAC too.
        const Encoding encoding{{2, 16, 192, 5}};
        const std::vector<std::vector<uint8_t>> good = encode(encoding, makeSamples(encoding, 192));
        QCOMPARE(good.size(), std::size_t(1));
        QCOMPARE(decoder.decodeTwo(good[0].data(), good[0].size(), copy.get(), size, out.data(),
                                   out.size()),
                 0u);
        QCOMPARE(decoder.decode(good[0].data(), good[0].size(), out.data(), out.size()), 192u);

        // Handed over as planes, the good frame goes and the run stops at the other.
        std::vector<uint8_t> run(good[0].begin(), good[0].end());
        run.insert(run.end(), bytes, bytes + size);
        const uint32_t sizes[] = {uint32_t(good[0].size()), uint32_t(size)};
        std::vector<unsigned> handed;
        const auto sink = [&](const int32_t *const[], unsigned samples) {
            handed.push_back(samples);
        };
        QCOMPARE(decoder.decodeFramesToPlanes(run.data(), sizes, 2, sink), std::size_t(1));
        QCOMPARE(handed, std::vector<unsigned>{192});
        QCOMPARE(decoder.decodeFramesToPlanes(run.data() + sizes[0], sizes + 1, 1, sink),
                 std::size_t(0));
    }

    // Damaged or cut frames (which the cutter's CRC checks would never let
    // through) are read within their bytes and give no more than a block.
    void damagedFramesStayInBounds_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("fast paths") << false;
        QTest::newRow("plain paths") << true;
    }
    void damagedFramesStayInBounds()
    {
        QFETCH(bool, plain);
        setFlacPlainPaths(plain);
        const Encoding encoding{{2, 24, 1152, 8}};
        const std::vector<std::vector<uint8_t>> frames =
            encode(encoding, makeSamples(encoding, 1152 * 3));
        QCOMPARE(frames.size(), std::size_t(3));
        const std::vector<uint8_t> &good = frames[1];
        FlacFrameDecoder decoder(2, 24);
        std::vector<uint8_t> out(1152 * decoder.sampleBytes());
        std::vector<uint8_t> two(2 * out.size());
        const auto whole = exactCopy(good.data(), good.size());
        auto check = [&](const std::vector<uint8_t> &bytes) {
            const auto frame = exactCopy(bytes.data(), bytes.size());
            const unsigned samples =
                decoder.decode(frame.get(), bytes.size(), out.data(), out.size());
            QVERIFY(samples == 0 || samples == 1152);
            // The second of two, after a good one: both or nothing.
            const unsigned both = decoder.decodeTwo(whole.get(), good.size(), frame.get(),
                                                    bytes.size(), two.data(), two.size());
            QVERIFY(both == 0 || both == 2 * 1152);
        };
        for (std::size_t size = 0; size < good.size(); ++size)
            check(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)));
        std::mt19937 random(3);
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> bytes = good;
            const std::size_t at = 5 + random() % (bytes.size() - 5);
            bytes[at] ^= uint8_t(1u << (random() % 8));
            if (round % 4 == 0) // runs of zeros or ones: long unary codes
                std::fill(bytes.begin() + std::ptrdiff_t(at),
                          bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), at + 64)),
                          uint8_t(round % 8 == 0 ? 0 : 0xFF));
            check(bytes);
        }
        // Room for fewer samples than the frame holds: left alone.
        const auto frame = exactCopy(good.data(), good.size());
        QCOMPARE(decoder.decode(frame.get(), good.size(), out.data(), out.size() - 1), 0u);
    }
};

QTEST_GUILESS_MAIN(TestFlacFrameDecoder)
#include "test_flac_frame_decoder.moc"
