/*
 * Rewrites a FLAC frame so that it carries a new first-sample number without running the CRC-16
 * over its body again. parseFlacFrameHeader finds where the coded number lies and where the header
 * ends, and checks the CRC-8. appendVariableFrame builds a new header with encodeFlacNumber. It
 * then patches the frame's trailing CRC-16 by shifting the difference of the two headers' CRCs
 * over the body with flacCrc16Shifted. Both CRC tables are built once, on first use.
 */
#include "core/flac/flac_frame.h"

#include <array>

namespace tessaline {

namespace {

constexpr uint16_t Crc16Polynomial = 0x8005;

// Table for the CRC-8 of FLAC frame headers: polynomial x^8 + x^2 + x + 1, taken most significant
// bit first, starting from zero.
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

const std::array<uint16_t, 256> &crc16Table()
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? ((crc << 1) ^ Crc16Polynomial) : (crc << 1);
            t[i] = uint16_t(crc);
        }
        return t;
    }();
    return table;
}

// a * b modulo x^16 + 0x8005, in GF(2)[x].
uint16_t multiplyModulo(uint16_t a, uint16_t b)
{
    uint32_t product = 0;
    // Horner's rule over b's bits from the top: each step multiplies by x and reduces as soon as
    // bit 16 is set, so the product never exceeds 16 bits.
    for (int bit = 15; bit >= 0; --bit) {
        product <<= 1;
        if (product & 0x10000)
            product ^= 0x10000 | Crc16Polynomial;
        if (b & (1u << bit))
            product ^= a;
    }
    return uint16_t(product);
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
    const auto &table = crc16Table();
    for (std::size_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ table[(crc >> 8) ^ data[i]]);
    return crc;
}

uint16_t flacCrc16Shifted(uint16_t crc, uint64_t suffixBytes)
{
    // With a zero start, CRC(A followed by B) = CRC(A) * x^(8|B|) + CRC(B).
    uint16_t power = 0x0100; // x^8
    uint16_t result = crc;
    // Square and multiply: power runs through x^8, x^16, x^32 and so on. For 3 bytes, bits 1 and 1
    // multiply by x^8 and then x^16, which gives x^24.
    for (uint64_t n = suffixBytes; n; n >>= 1) {
        if (n & 1)
            result = multiplyModulo(result, power);
        power = multiplyModulo(power, power);
    }
    return result;
}

std::size_t encodeFlacNumber(uint64_t number, uint8_t *out)
{
    if (number < 0x80) {
        out[0] = uint8_t(number);
        return 1;
    }
    // Seven bytes hold at most 36 bits; 0 reports a number that cannot be coded.
    if (number >= (uint64_t(1) << 36))
        return 0;
    std::size_t length = 2;
    // A code of `length` bytes holds 5 * length + 1 bits: 11 for two bytes, 36 for seven. For
    // example, 128 codes as 0xC2 0x80.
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
    // The sync code is 0xFFF8 or 0xFFF9; the low bit, fixed or variable blocking, is not checked.
    if (size < 6 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8)
        return false;
    std::size_t at = 4;
    const uint8_t lead = frame[at];
    std::size_t numberLength = 1;
    if (lead & 0x80) {
        numberLength = 0;
        // The number of leading one bits gives the number of bytes in the code.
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
    // Block size codes 6 and 7, and rate codes 12 to 14, put extra bytes after the number.
    at += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    header->length = at + 1;
    // The frame must also have room for its two-byte CRC-16.
    return header->length + 2 <= size && flacCrc8(frame, at) == frame[at];
}

bool appendVariableFrame(const uint8_t *frame, std::size_t size, uint64_t firstSample,
                         std::vector<uint8_t> &out)
{
    FlacFrameHeader old;
    if (!parseFlacFrameHeader(frame, size, &old))
        return false;
    uint8_t header[16];
    header[0] = 0xFF;
    header[1] = 0xF9; // variable block size: the number counts samples
    header[2] = frame[2];
    header[3] = frame[3];
    const std::size_t numberLength = encodeFlacNumber(firstSample, header + 4);
    if (numberLength == 0)
        return false;
    const std::size_t tailAt = old.numberAt + old.numberLength;
    const std::size_t tail = old.length - 1 - tailAt; // coded block size and rate
    std::copy(frame + tailAt, frame + tailAt + tail, header + 4 + numberLength);
    const std::size_t length = 4 + numberLength + tail;
    header[length] = flacCrc8(header, length);

    const uint16_t oldCrc = uint16_t((frame[size - 2] << 8) | frame[size - 1]);
    const uint64_t body = size - 2 - old.length;
    // Each header's CRC is shifted over the same body, so only their difference changes the
    // frame's CRC, even when the two headers differ in length.
    const uint16_t headersDiffer = flacCrc16(frame, old.length) ^ flacCrc16(header, length + 1);
    const uint16_t crc = oldCrc ^ flacCrc16Shifted(headersDiffer, body);

    out.insert(out.end(), header, header + length + 1);
    out.insert(out.end(), frame + old.length, frame + size - 2);
    out.push_back(uint8_t(crc >> 8));
    out.push_back(uint8_t(crc & 0xFF));
    return true;
}

} // namespace tessaline
