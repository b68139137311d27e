// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_frame.h"

#include "core/flac/format/flac_cpu.h"

#include <array>

namespace tessaline {

namespace {

// Computes the CRC-8 and CRC-16 of FLAC frames, reads frame headers, and rewrites a frame with a
// sample-numbered header. The CRC tables are built once, on first use, as function-local statics.
// flacCrc16 folds sixteen bytes per step unless the plain paths are forced. parseFlacFrameHeader
// finds only a header's layout (where the coded number lies and where the CRC-8 sits).
// appendVariableFrame uses that layout to splice in a new number, then corrects the stored CRC-16
// through flacCrc16Shifted instead of a pass over the audio. readFlacFrameHeader decodes every
// field and rejects reserved codes.
constexpr uint16_t Crc16Polynomial = 0x8005;

const std::array<uint8_t, 256> &crc8Table()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) : (crc << 1);
            t[i] = uint8_t(crc);
        }
        return t;
    }();
    return table;
}

using Crc16Tables = std::array<std::array<uint16_t, 256>, 16>;

// Table k holds the CRC of a byte followed by k zero bytes: sixteen bytes are
// folded in at once, which keeps checking every frame of a file cheap.
const Crc16Tables &crc16Tables()
{
    static const Crc16Tables tables = [] {
        Crc16Tables t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? ((crc << 1) ^ Crc16Polynomial) : (crc << 1);
            t[0][i] = uint16_t(crc);
        }
        // Appending one zero byte shifts the CRC left by 8 and folds its high byte through table
        // 0, so each table is the one before it with one more zero byte behind.
        for (std::size_t k = 1; k < t.size(); ++k)
            for (unsigned i = 0; i < 256; ++i)
                t[k][i] = uint16_t((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
        return t;
    }();
    return tables;
}

// Indexed by the header's code: rate code 0, and sample-size codes 0 and 3, give 0, which callers
// read as "the stream's".
constexpr unsigned FixedRates[12] = {0,     88200, 176400, 192000, 8000,  16000,
                                     22050, 24000, 32000,  44100,  48000, 96000};
constexpr unsigned SampleSizes[8] = {0, 8, 12, 0, 16, 20, 24, 32};

// a * b modulo x^16 + 0x8005, in GF(2)[x].
uint16_t multiplyModulo(uint16_t a, uint16_t b)
{
    uint32_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        // Horner's scheme over b's bits from the top: double the product, reduce by x^16 + 0x8005
        // when bit 16 appears, then add a if the bit is set.
        product <<= 1;
        if (product & 0x10000)
            product ^= 0x10000 | Crc16Polynomial;
        if (b & (1u << bit))
            product ^= a;
    }
    return uint16_t(product);
}

// The plain way: a byte at a time. Returns 0, the bytes left.
std::size_t foldBytes(const std::array<uint16_t, 256> &table, const uint8_t *data, std::size_t size,
                      uint16_t &crc)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ table[(crc >> 8) ^ data[i]]);
    return 0;
}

} // namespace

uint8_t flacCrc8(const uint8_t *data, std::size_t size)
{
    const auto &table = crc8Table();
    uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[crc ^ data[i]];
    return crc;
}

uint16_t flacCrc16(const uint8_t *data, std::size_t size, uint16_t crc)
{
    const Crc16Tables &t = crc16Tables();
    // foldBytes consumes everything and returns 0, so both the sixteen-byte loop and the final
    // fold are then skipped in effect.
    if (flacPlainPaths())
        size = foldBytes(t[0], data, size, crc);
    for (; size >= 16; size -= 16, data += 16) {
        // The two CRC bytes are XORed into the first two data bytes. Each byte then goes through
        // the table for the number of bytes that follow it: data[0] has 15 bytes after it, and
        // data[15] has none.
        crc = uint16_t(t[15][data[0] ^ (crc >> 8)] ^ t[14][data[1] ^ (crc & 0xFF)] ^
                       t[13][data[2]] ^ t[12][data[3]] ^ t[11][data[4]] ^ t[10][data[5]] ^
                       t[9][data[6]] ^ t[8][data[7]] ^ t[7][data[8]] ^ t[6][data[9]] ^
                       t[5][data[10]] ^ t[4][data[11]] ^ t[3][data[12]] ^ t[2][data[13]] ^
                       t[1][data[14]] ^ t[0][data[15]]);
    }
    foldBytes(t[0], data, size, crc);
    return crc;
}

uint16_t flacCrc16Shifted(uint16_t crc, uint64_t suffixBytes)
{
    // With a zero start, CRC(A followed by B) = CRC(A) * x^(8|B|) + CRC(B).
    uint16_t power = 0x0100; // x^8
    uint16_t result = crc;
    // Square-and-multiply: power runs through x^8, x^16, x^32 and so on. For 3 suffix bytes
    // (binary 11) the result is crc times x^8 times x^16, which is x^24, the shift across 3 zero
    // bytes.
    for (uint64_t n = suffixBytes; n; n >>= 1) {
        if (n & 1)
            result = multiplyModulo(result, power);
        power = multiplyModulo(power, power);
    }
    return result;
}

std::size_t encodeFlacNumber(uint64_t number, uint8_t *out)
{
    // Numbers below 128 take one byte as they are.
    if (number < 0x80) {
        out[0] = uint8_t(number);
        return 1;
    }
    // Seven bytes hold at most 36 payload bits: the lead byte 0xFE carries none and each of its
    // six continuation bytes carries 6.
    if (number >= (uint64_t(1) << 36))
        return 0;
    std::size_t length = 2;
    // A coding of `length` bytes holds 5 * length + 1 bits: 11 bits in 2 bytes, 16 in 3, 36 in 7.
    // For 1000 that is 2 bytes, written as 0xCF 0xA8.
    while (number >= (uint64_t(1) << (5 * length + 1)))
        ++length;
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = uint8_t(0x80 | (number & 0x3F));
        number >>= 6;
    }
    out[0] = uint8_t((0xFF00 >> length) | number);
    return length;
}

bool parseFlacFrameHeader(const uint8_t *frame, std::size_t size, FlacFrameHeader *header)
{
    // Six bytes is the least a header can take: four fixed bytes, one number byte and the CRC-8.
    if (size < 6 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8)
        return false;
    std::size_t at = 4;
    const uint8_t lead = frame[at];
    std::size_t numberLength = 1;
    if (lead & 0x80) {
        numberLength = 0;
        // Counts the lead byte's leading 1 bits. 0x80..0xBF (one bit, a continuation byte) and
        // 0xFF (eight bits) are both rejected below.
        for (uint8_t mask = 0x80; lead & mask; mask >>= 1)
            ++numberLength;
        if (numberLength < 2 || numberLength > 7)
            return false;
    }
    header->numberAt = at;
    header->numberLength = numberLength;
    at += numberLength;
    const unsigned blockCode = frame[2] >> 4;
    const unsigned rateCode = frame[2] & 0x0F;
    // Block-size codes 6 and 7 add 8 or 16 bits after the number; rate code 12 adds one byte, and
    // 13 or 14 add two.
    at += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    header->length = at + 1;
    // Requires room for the CRC-16 behind the header before frame[at] is read. The CRC-8 covers
    // every header byte before it.
    return header->length + 2 <= size && flacCrc8(frame, at) == frame[at];
}

namespace {

// The frame's number at `at`, up to 36 bits coded like UTF-8; `at` moves past
// it. False when its coding is broken or runs past `size`.
bool readCodedNumber(const uint8_t *frame, std::size_t size, std::size_t &at, uint64_t &number)
{
    const uint8_t lead = frame[at++];
    number = lead;
    if (!(lead & 0x80))
        return true;
    std::size_t more = 0;
    // Counts the continuation bytes: 0 means a stray continuation byte, and 7 means 0xFF.
    for (uint8_t mask = 0x40; lead & mask; mask >>= 1)
        ++more;
    if (more == 0 || more > 6)
        return false;
    // Keeps the payload bits of the lead byte: 0x3F >> 1 leaves 5 bits for a 2-byte number, and
    // 0x3F >> 6 leaves none for a 7-byte one.
    number = lead & (0x3F >> more);
    if (at + more > size)
        return false;
    for (std::size_t i = 0; i < more; ++i, ++at) {
        if ((frame[at] & 0xC0) != 0x80)
            return false;
        number = (number << 6) | (frame[at] & 0x3F);
    }
    return true;
}

// The bytes that the block size and the sample rate take after the number.
std::size_t sizeAndRateBytes(unsigned blockCode, unsigned rateCode)
{
    return (blockCode == 6   ? 1
            : blockCode == 7 ? 2
                             : 0) +
           (rateCode == 12  ? 1
            : rateCode > 12 ? 2
                            : 0);
}

// The block size its code gives, read at `at` where it follows the number.
unsigned readBlockSize(unsigned blockCode, const uint8_t *frame, std::size_t &at)
{
    if (blockCode == 1)
        return 192;
    // Codes 2..5 give 576, 1152, 2304 and 4608.
    if (blockCode <= 5)
        return 576u << (blockCode - 2);
    if (blockCode == 6)
        return frame[at++] + 1u;
    if (blockCode == 7) {
        const unsigned blockSize = ((unsigned(frame[at]) << 8) | frame[at + 1]) + 1u;
        at += 2;
        return blockSize;
    }
    // Codes 8..15 give 256 through 32768.
    return 256u << (blockCode - 8);
}

// The sample rate its code gives, read at `at` where it follows the block size.
unsigned readSampleRate(unsigned rateCode, const uint8_t *frame, std::size_t &at)
{
    // Code 12 counts kHz, 13 counts Hz, and 14 counts tens of Hz: with code 14, the bytes 0x11
    // 0x3A give 4410 * 10 = 44100.
    if (rateCode == 12)
        return frame[at++] * 1000u;
    if (rateCode == 13 || rateCode == 14) {
        const unsigned rate =
            ((unsigned(frame[at]) << 8) | frame[at + 1]) * (rateCode == 13 ? 1u : 10u);
        at += 2;
        return rate;
    }
    return FixedRates[rateCode < 12 ? rateCode : 0];
}

} // namespace

bool readFlacFrameHeader(const uint8_t *frame, std::size_t size, FlacFrameInfo *info)
{
    // The low bit of byte 3 is reserved and must be 0.
    if (size < 6 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8 || (frame[3] & 0x01))
        return false;
    const unsigned blockCode = frame[2] >> 4, rateCode = frame[2] & 0x0F;
    const unsigned channelCode = frame[3] >> 4, sizeCode = (frame[3] >> 1) & 0x07;
    // These are the reserved codes. Channel codes 11..15 are reserved too.
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3)
        return false;
    std::size_t at = 4;
    uint64_t number = 0;
    if (!readCodedNumber(frame, size, at, number))
        return false;
    // Makes sure the size and rate bytes and the CRC-8 lie inside `size` before any of them is
    // read.
    if (at + sizeAndRateBytes(blockCode, rateCode) + 1 > size)
        return false;
    const unsigned blockSize = readBlockSize(blockCode, frame, at);
    const unsigned rate = readSampleRate(rateCode, frame, at);
    if (flacCrc8(frame, at) != frame[at])
        return false;
    info->length = at + 1;
    info->sampleNumbered = frame[1] & 0x01;
    info->number = number;
    info->blockSize = blockSize;
    // Codes 8..10 are FLAC's stereo decorrelation modes, each with two channels.
    info->channels = channelCode < 8 ? channelCode + 1 : 2;
    info->bitsPerSample = SampleSizes[sizeCode];
    info->sampleRate = rate;
    return true;
}

bool appendVariableFrame(const uint8_t *frame, std::size_t size, uint64_t firstSample,
                         std::vector<uint8_t> &out)
{
    FlacFrameHeader old;
    if (!parseFlacFrameHeader(frame, size, &old))
        return false;
    uint8_t header[16];
    header[0] = 0xFF;
    // The same first two bytes as any frame (0xFF 0xF8), with the blocking-strategy bit set.
    header[1] = 0xF9; // variable block size: the number counts samples
    header[2] = frame[2];
    header[3] = frame[3];
    const std::size_t numberLength = encodeFlacNumber(firstSample, header + 4);
    if (numberLength == 0)
        return false;
    const std::size_t tailAt = old.numberAt + old.numberLength;
    // The bytes between the number and the CRC-8, copied unchanged behind the new number.
    const std::size_t tail = old.length - 1 - tailAt; // coded block size and rate
    std::copy(frame + tailAt, frame + tailAt + tail, header + 4 + numberLength);
    const std::size_t length = 4 + numberLength + tail;
    header[length] = flacCrc8(header, length);

    // The stored CRC-16 is big-endian in the frame's last two bytes.
    const uint16_t oldCrc = uint16_t((frame[size - 2] << 8) | frame[size - 1]);
    const uint64_t body = size - 2 - old.length;
    // With a zero start, CRC-16 is linear, and leading zero bytes leave it unchanged. The new
    // frame's CRC is therefore the old one XOR the two headers' CRC difference carried past the
    // body's length, even when the headers differ in length.
    const uint16_t headersDiffer = flacCrc16(frame, old.length) ^ flacCrc16(header, length + 1);
    const uint16_t crc = oldCrc ^ flacCrc16Shifted(headersDiffer, body);

    // `out` grows by the new header, the unchanged body, then the CRC-16 high byte first.
    out.insert(out.end(), header, header + length + 1);
    out.insert(out.end(), frame + old.length, frame + size - 2);
    out.push_back(uint8_t(crc >> 8));
    out.push_back(uint8_t(crc & 0xFF));
    return true;
}

} // namespace tessaline
