// SPDX-License-Identifier: GPL-3.0-or-later
// The frame code on any processor, without Qt: the bit reader, the frame
// decoder and its predictions against what went into libFLAC's encoder, the
// CRCs against a bit-by-bit reference, a rewritten frame header, the bytes
// FLAC's MD5 covers and the MD5s against RFC 1321. Built for other
// processors and run under qemu by scripts/cross_test.sh: a big-endian one
// tells whether the words are read the right way round. Every case runs with
// the processor's fast paths and again with the plain ones forced.
//
// Prints each failure, then "N passed, N failed"; exits 1 on a failure.

#include "core/flac/decode/flac_bit_reader.h"
#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/decode/flac_md5_bytes.h"
#include "core/flac/decode/md5_pair.h"
#include "core/flac/format/flac_cpu.h"
#include "core/flac/format/flac_frame.h"

#include "flac_frame_encoder.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tessaline;

namespace {

// Counts the failures of the whole run; main compares it before and after each case to tell
// whether that case passed.
int failures = 0;
// Set by main to the case's name with the kind of paths in brackets, so every printed failure says
// which run it belongs to.
std::string current; // the case running

// Callers in void functions write "return fail(...)" to end a case at its first wrong result; fail
// itself never stops anything.
void fail(const std::string &what)
{
    ++failures;
    std::printf("FAIL  %s: %s\n", current.c_str(), what.c_str());
}

// On failure, prints the condition's own text and the line number, then lets the case go on; the
// do/while(0) keeps the macro a single statement inside an unbraced if/else.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fail(#condition " (line " + std::to_string(__LINE__) + ")");                           \
    } while (0)

// Music is three sines plus a little noise. Silence is digital zero for the first half and a tone
// after. Noise is white noise across the full range. LowBitsOff is Music with the three lowest
// bits of every sample cleared.
enum class Signal { Music, Silence, Noise, LowBitsOff };

// One libFLAC encoder configuration and the input to feed it; samples counts samples per channel,
// so the interleaved input holds samples times channels values.
struct Encoding
{
    const char *name;
    fixtures::FrameEncoding settings;
    Signal signal = Signal::Music;
    unsigned samples = 20000;
};

// Interleaved PCM for one Encoding; the fixed seed makes every call give the same samples, so the
// same input can be rebuilt for comparison.
std::vector<FLAC__int32> makeSamples(const Encoding &e)
{
    const fixtures::FrameEncoding &s = e.settings;
    std::vector<FLAC__int32> pcm(std::size_t(e.samples) * s.channels);
    std::mt19937 random(11);
    // The largest positive sample, 2^(bits-1)-1: 32767 at 16 bits, 7 at 4 bits. Every signal stays
    // within plus or minus full, and the music reaches at most 0.3+0.2+0.1+0.02 = 0.62 of it.
    const double full = std::ldexp(1.0, int(s.bits) - 1) - 1;
    for (unsigned i = 0; i < e.samples; ++i) {
        const double t = i / 44100.0;
        for (unsigned c = 0; c < s.channels; ++c) {
            double v = 0;
            switch (e.signal) {
            case Signal::Silence:
                // At the default 20000 samples, the first 10000 of each channel are exactly zero,
                // then a 440 Hz tone follows at half scale.
                v = i < e.samples / 2 ? 0 : 0.5 * std::sin(2 * M_PI * 440 * t);
                break;
            case Signal::Noise:
                v = std::uniform_real_distribution<double>(-1, 1)(random);
                break;
            // Music and LowBitsOff both land here; the first two sines depend on c, so the
            // channels of one sample differ.
            default:
                v = 0.3 * std::sin(2 * M_PI * (220 + 30 * c) * t) +
                    0.2 * std::sin(2 * M_PI * 277 * t + c) + 0.1 * std::sin(2 * M_PI * 3520 * t) +
                    0.02 * std::uniform_real_distribution<double>(-1, 1)(random);
            }
            auto sample = FLAC__int32(std::lround(v * full));
            // Clearing the low three bits also works for negative samples, since FLAC__int32 is
            // two's complement: -3 becomes -8.
            if (e.signal == Signal::LowBitsOff)
                sample &= ~FLAC__int32(7);
            // Sample i of channel c sits at i*channels+c, the interleaved order md5Bytes walks in.
            pcm[std::size_t(i) * s.channels + c] = sample;
        }
    }
    return pcm;
}

// What FLAC's MD5 covers, written here the slow way: interleaved,
// little-endian, whole bytes.
std::vector<uint8_t> md5Bytes(const std::vector<FLAC__int32> &pcm, unsigned bits)
{
    // Bytes per sample, with bits rounded up: 4 and 8 bits give 1, 12 and 16 give 2, 20 and 24
    // give 3.
    const unsigned width = (bits + 7) / 8;
    std::vector<uint8_t> out;
    for (const FLAC__int32 sample : pcm)
        for (unsigned b = 0; b < width; ++b)
            out.push_back(uint8_t(uint32_t(sample) >> (8 * b)));
    return out;
}

// Every frame decodes, one by one and two at a time, to what went in.
void decodesWhatWentIn(const Encoding &e)
{
    const fixtures::FrameEncoding &s = e.settings;
    const std::vector<FLAC__int32> pcm = makeSamples(e);
    const std::vector<fixtures::FrameBytes> frames = fixtures::encodeFlacFrames(pcm, s);
    CHECK(!frames.empty());
    // The decoder's output is compared with these bytes directly, so it must come out in the
    // layout md5Bytes builds.
    const std::vector<uint8_t> expected = md5Bytes(pcm, s.bits);
    // With step 1, frames go one at a time to decode. With step 2, they go in pairs to decodeTwo,
    // and an odd last frame goes to decode alone.
    for (const std::size_t step : {1, 2}) {
        // Each step gets a fresh decoder, so the second pass does not start from the state the
        // first one left.
        FlacFrameDecoder decoder(s.channels, s.bits);
        CHECK(decoder.supported());
        // out is exactly the expected size, and each call is told only how much of it is left.
        std::vector<uint8_t> out(expected.size());
        std::size_t at = 0;
        for (std::size_t f = 0; f < frames.size(); f += step) {
            unsigned samples = 0;
            if (step == 2 && f + 1 < frames.size())
                samples =
                    decoder.decodeTwo(frames[f].data(), frames[f].size(), frames[f + 1].data(),
                                      frames[f + 1].size(), out.data() + at, out.size() - at);
            else
                samples = decoder.decode(frames[f].data(), frames[f].size(), out.data() + at,
                                         out.size() - at);
            // A count of zero means the frame was refused; the case stops here, since every later
            // offset would be wrong.
            if (samples == 0) {
                fail("frame " + std::to_string(f) + " not taken, " + std::to_string(step) +
                     " at a time");
                return;
            }
            // at counts bytes: the returned sample count times decoder.sampleBytes().
            at += samples * decoder.sampleBytes();
        }
        // Together the frames must fill out exactly, with nothing short and nothing over.
        CHECK(at == expected.size());
        if (out != expected)
            fail("decoded samples differ from the input's, " + std::to_string(step) +
                 " frame(s) at a time");
    }
}

// Writes bits from the most significant on.
struct BitWriter
{
    // Bytes written so far; the last one stays padded with zero bits until it fills.
    std::vector<uint8_t> bytes;
    // Bits written so far; used % 8 is the position within the last byte.
    unsigned used = 0;
    // Writes the n lowest bits of value, highest first, and starts a new zero byte whenever used
    // reaches a byte boundary. For example, put(0x5, 3) on an empty writer gives the byte A0 with
    // used 3.
    void put(uint32_t value, unsigned n)
    {
        for (unsigned i = n; i-- > 0; ++used) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> i) & 1) << (7 - used % 8));
        }
    }
    // Folds the signed value to unsigned (0→0, -1→1, 1→2, -2→3). It then writes the quotient
    // folded>>parameter as that many zeros and a one, then the parameter low bits. For example, -3
    // with parameter 1 folds to 5 and is written as 0 0 1 1.
    void rice(int32_t value, unsigned parameter)
    {
        // The int64_t keeps -2*value from overflowing for the most negative values.
        const uint32_t folded = value < 0 ? uint32_t(-2 * int64_t(value) - 1) : uint32_t(2 * value);
        for (uint32_t q = folded >> parameter; q > 0; --q)
            put(0, 1);
        put(1, 1);
        if (parameter)
            put(folded, parameter);
    }
};

// Fields of every width, and Rice codes short and long, across the 8-byte
// loads: each read back as written.
void bitReaderReadsWhatWasWritten()
{
    // The fixed seed gives the same 3000 fields every run.
    std::mt19937 random(5);
    struct Field
    {
        unsigned width; // 0: a Rice code
        uint32_t value;
        unsigned parameter;
        int32_t riceValue;
    };
    std::vector<Field> fields;
    BitWriter writer;
    for (int i = 0; i < 3000; ++i) {
        Field f{};
        // About two fields in three are plain fields; the rest are Rice codes.
        if (random() % 3) {
            f.width = 1 + random() % 32;
            // Takes the top width bits of a 32-bit draw, so value always fits its width; at width
            // 32 the shift is 0.
            f.value = uint32_t(random()) >> (32 - f.width);
            writer.put(f.value, f.width);
        } else {
            f.parameter = random() % 20;
            // magnitude is below 2^(parameter+6), so folded is below 2^(parameter+7). Each unary
            // quotient therefore runs from 0 to 127 zeros, long enough to span several loads.
            const int32_t magnitude = int32_t(random() % (1u << (f.parameter + 6)));
            f.riceValue = random() % 2 ? -magnitude : magnitude;
            writer.rice(f.riceValue, f.parameter);
        }
        fields.push_back(f);
    }
    // The reader takes the start of the written bytes and the pointer one past their end.
    FlacBitReader reader(writer.bytes.data(), writer.bytes.data() + writer.bytes.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        if (f.width) {
            if (reader.bits(f.width) != f.value)
                return fail("field " + std::to_string(i) + " of " + std::to_string(f.width) +
                            " bits read wrong");
        } else {
            int32_t value = 0;
            // Reads one Rice value into the one-element array value.
            reader.rice(&value, 1, f.parameter);
            if (value != f.riceValue)
                return fail("Rice code " + std::to_string(i) + " read wrong");
        }
    }
    CHECK(!reader.failed());
    // position counts bits, so it must land exactly on the writer's used, with no bit skipped or
    // read twice.
    CHECK(reader.position() == writer.used);
    // Past the end: zeros, and the reader failed.
    CHECK(reader.bits(16) == 0);
    // The first 16 bits may still have fallen inside the last byte's padding. The next 32 bits are
    // past the end however the fields fell, so the reader must now have failed.
    reader.bits(32);
    CHECK(reader.failed());

    // Signed fields, and a unary run that the end cuts short.
    BitWriter small;
    small.put(0x5, 3);    // -3 in 3 bits
    small.put(0x7FF, 12); // 2047
    // Nine zero bits bring the writer to 24 bits, three whole bytes, so the unary run below meets
    // the end with no 1 bit to stop it.
    small.put(0, 9);
    FlacBitReader signedReader(small.bytes.data(), small.bytes.data() + small.bytes.size());
    CHECK(signedReader.signedBits(3) == -3);
    CHECK(signedReader.signedBits(12) == 2047);
    // The nine zeros run into the end of the data, so unary gives 0 and leaves the reader failed.
    CHECK(signedReader.unary(100) == 0);
    CHECK(signedReader.failed());
}

// Reference CRC-8, computed one bit at a time: polynomial 0x07, starting from 0, most significant
// bit first, no final xor.
uint8_t crc8Bitwise(const uint8_t *data, std::size_t size)
{
    uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// Reference CRC-16, computed one bit at a time: polynomial 0x8005, starting from 0, each byte
// xored into the top eight bits, no final xor.
uint16_t crc16Bitwise(const uint8_t *data, std::size_t size)
{
    uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Lengths around the 16-byte folds, continued from a CRC already begun, and
// a CRC carried over a prefix.
void crcsMatchTheReference()
{
    std::mt19937 random(9);
    std::vector<uint8_t> data(300);
    for (uint8_t &byte : data)
        byte = uint8_t(random());
    // Tries every length from 0 to 300, so every remainder past the 16-byte folds comes up, and so
    // does 0 bytes, where the CRC stays 0.
    for (std::size_t size = 0; size <= data.size(); ++size) {
        const uint16_t expected = crc16Bitwise(data.data(), size);
        if (flacCrc16(data.data(), size) != expected)
            return fail("CRC-16 of " + std::to_string(size) + " bytes");
        // For example, size 100 splits at 33: the CRC of the first 33 bytes, passed as the
        // starting value for the other 67, must give the CRC of all 100.
        const std::size_t split = size / 3;
        if (flacCrc16(data.data() + split, size - split, flacCrc16(data.data(), split)) != expected)
            return fail("CRC-16 of " + std::to_string(size) + " bytes in two calls");
        if (flacCrc8(data.data(), size) != crc8Bitwise(data.data(), size))
            return fail("CRC-8 of " + std::to_string(size) + " bytes");
        // CRC(A B) from CRC(A) and CRC(B).
        const uint16_t joined = flacCrc16Shifted(crc16Bitwise(data.data(), split), size - split) ^
                                crc16Bitwise(data.data() + split, size - split);
        if (joined != expected)
            return fail("CRC-16 shifted over " + std::to_string(size - split) + " bytes");
    }
}

// A frame's header rewritten for a variable-blocksize stream: both CRCs
// right, the number where it belongs, the audio untouched, and libFLAC's
// samples from it as from the original.
void variableFrameHeaders()
{
    // Three blocks of 1152 samples, stereo at 16 bits, make exactly three frames.
    const Encoding e{"", {2, 16, 1152, 5}, Signal::Music, 1152 * 3};
    const std::vector<fixtures::FrameBytes> frames =
        fixtures::encodeFlacFrames(makeSamples(e), e.settings);
    CHECK(frames.size() == 3);
    // The first sample numbers tried: 0; 127 and 128, either side of the point where the coded
    // number grows from one byte; 2^20; and 2^36-1, the largest that fits in 36 bits.
    for (const uint64_t first :
         {uint64_t(0), uint64_t(127), uint64_t(128), uint64_t(1) << 20, (uint64_t(1) << 36) - 1}) {
        std::vector<uint8_t> out;
        // Uses the middle frame, whose own header is not numbered 0.
        if (!appendVariableFrame(frames[1].data(), frames[1].size(), first, out))
            return fail("not rewritten for sample " + std::to_string(first));
        FlacFrameInfo info;
        CHECK(readFlacFrameHeader(out.data(), out.size(), &info));
        CHECK(info.sampleNumbered && info.number == first && info.blockSize == 1152);
        // A CRC-16 taken over the whole frame, its stored CRC-16 included, comes to 0 only when
        // that stored CRC is right.
        CHECK(crc16Bitwise(out.data(), out.size()) == 0);
        FlacFrameDecoder decoder(2, 16);
        // Room for 1152 samples of 2 channels at 2 bytes each.
        std::vector<uint8_t> a(1152 * 4), b(1152 * 4);
        CHECK(decoder.decode(out.data(), out.size(), a.data(), a.size()) == 1152);
        CHECK(decoder.decode(frames[1].data(), frames[1].size(), b.data(), b.size()) == 1152);
        // The rewritten frame gives the same bytes as the original, so the audio was left as it
        // was.
        CHECK(a == b);
    }
    std::vector<uint8_t> out;
    // 2^36 needs a 37th bit, so the rewrite must be refused.
    CHECK(!appendVariableFrame(frames[1].data(), frames[1].size(), uint64_t(1) << 36, out));
}

void md5BytesAreLittleEndian()
{
    // Each channel is a separate plane of two samples, with negative values and values whose
    // higher bytes are set.
    const int32_t left[2] = {-2, 0x123456};
    const int32_t right[2] = {1, -0x123456};
    const int32_t *const planes[2] = {left, right};
    // Each width keeps that many low bytes, lowest first, with the channels interleaved. -0x123456
    // is FFEDCBAA, so its bytes are AA, then CB, then ED.
    const std::vector<std::pair<unsigned, std::vector<uint8_t>>> cases = {
        {1, {0xFE, 0x01, 0x56, 0xAA}},
        {2, {0xFE, 0xFF, 0x01, 0x00, 0x56, 0x34, 0xAA, 0xCB}},
        {3, {0xFE, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x56, 0x34, 0x12, 0xAA, 0xCB, 0xED}},
    };
    for (const auto &[width, expected] : cases) {
        std::vector<uint8_t> out(expected.size());
        writeMd5Bytes(planes, 2, 2, width, out.data());
        if (out != expected)
            fail(std::to_string(width) + "-byte samples written wrong");
    }
}

// Two lowercase hex digits per byte; the buffer holds the two digits and the terminating zero.
std::string hex(const Md5Pair::Digest &digest)
{
    std::string text;
    char byte[3];
    for (const uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

// RFC 1321's examples, and a piece's digest beside the whole's however the
// bytes arrive.
void md5Digests()
{
    const std::vector<std::pair<std::string, std::string>> known = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[text, md5] : known) {
        // Checks each example as a part, both with and without whole; only a pair made with true
        // is asked for whole().
        for (const bool whole : {false, true}) {
            Md5Pair pair(whole);
            pair.addData(reinterpret_cast<const uint8_t *>(text.data()), text.size());
            if (whole && hex(pair.whole()) != md5)
                fail("whole MD5 of \"" + text + "\"");
            if (hex(pair.takePart()) != md5)
                fail("MD5 of \"" + text + "\"");
        }
    }
    // Pieces of 100 and 37 bytes in turn, handed over in chunks of 1 to 200:
    // each piece's digest as a digest of its own bytes alone.
    std::mt19937 random(3);
    std::vector<uint8_t> bytes(5000);
    for (uint8_t &byte : bytes)
        byte = uint8_t(random());
    Md5Pair pair(true);
    std::size_t at = 0, pieceStart = 0, piece = 0;
    while (at < bytes.size()) {
        // Pieces alternate between 100 and 37 bytes, and the last one is cut off at 5000.
        const std::size_t pieceEnd = std::min(bytes.size(), pieceStart + (piece % 2 ? 37 : 100));
        // Chunks of 1 to 200 bytes are clipped at the piece's end, so no chunk spans two pieces
        // and takePart is called right at each boundary.
        const std::size_t step = std::min<std::size_t>(1 + random() % 200, pieceEnd - at);
        pair.addData(bytes.data() + at, step);
        at += step;
        if (at == pieceEnd) {
            Md5Pair alone(false);
            alone.addData(bytes.data() + pieceStart, at - pieceStart);
            // The part's digest must equal that of a fresh pair fed the piece alone, however the
            // chunks fell.
            if (pair.takePart() != alone.takePart())
                return fail("piece " + std::to_string(piece) + "'s MD5");
            pieceStart = at;
            ++piece;
        }
    }
    Md5Pair alone(false);
    alone.addData(bytes.data(), bytes.size());
    // After all the takePart calls, whole() still covers all 5000 bytes from the start.
    CHECK(pair.whole() == alone.takePart());
}

} // namespace

int main()
{
    // What libFLAC's encoder writes, whatever its settings (orders and block
    // sizes beyond the streamable subset too).
    auto full = [](fixtures::FrameEncoding s) {
        s.subset = false;
        return s;
    };
    // Blocks of 16 over 2000 samples make 125 frames; blocks of 65535 over 70000 make two, the
    // second 4465 samples long.
    const std::vector<Encoding> encodings = {
        {"16-bit stereo, fixed predictors (level 0)", full({2, 16, 4096, 0})},
        {"16-bit stereo, level 5", full({})},
        {"16-bit stereo, orders up to 32", full({2, 16, 4608, 8, 32})},
        {"16-bit stereo, left and right coded apart", full({2, 16, 4096, 8, 0, false, false})},
        {"16-bit stereo, silence then a tone", full({2, 16, 4096, 5}), Signal::Silence},
        {"16-bit stereo, three low bits zero", full({2, 16, 4096, 5}), Signal::LowBitsOff},
        {"16-bit stereo, blocks of 16", full({2, 16, 16, 5}), Signal::Music, 2000},
        {"16-bit stereo, blocks of 65535", full({2, 16, 65535, 5}), Signal::Music, 70000},
        {"24-bit stereo, level 8", full({2, 24, 4096, 8})},
        {"24-bit mono, white noise", full({1, 24, 4096, 5}), Signal::Noise},
        {"20-bit, 6 channels", full({6, 20, 4096, 5})},
        {"12-bit stereo", full({2, 12, 4096, 8})},
        {"8-bit mono, orders up to 32", full({1, 8, 4096, 8, 32})},
        {"4-bit mono", full({1, 4, 1152, 5})},
    };
    // Each lambda holds a reference to an element of encodings, which lives until main returns.
    std::vector<std::pair<std::string, std::function<void()>>> cases;
    for (const Encoding &e : encodings)
        cases.emplace_back(std::string("decodes what went in: ") + e.name,
                           [&e] { decodesWhatWentIn(e); });
    cases.emplace_back("bit reader", bitReaderReadsWhatWasWritten);
    cases.emplace_back("CRCs", crcsMatchTheReference);
    cases.emplace_back("variable-blocksize headers", variableFrameHeaders);
    cases.emplace_back("MD5 bytes", md5BytesAreLittleEndian);
    cases.emplace_back("MD5 digests", md5Digests);

    int passed = 0, failed = 0;
    // Each case runs twice, first with the fast paths and then with setFlacPlainPaths(true)
    // forcing the plain ones; each run counts on its own.
    for (const bool plain : {false, true}) {
        setFlacPlainPaths(plain);
        // The first pass is named "vector paths" when flacVectorPaths() reports them, and
        // "default" otherwise.
        const char *paths = plain ? "plain paths" : flacVectorPaths() ? "vector paths" : "default";
        for (const auto &[name, run] : cases) {
            current = name + " [" + paths + "]";
            // A run passes when it adds no failure, however many checks it made.
            const int before = failures;
            run();
            (failures == before ? passed : failed)++;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
