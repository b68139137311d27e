// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_frame_decoder.h"

#include "core/flac/decode/flac_bit_reader.h"
#include "core/flac/decode/flac_md5_bytes.h"
#include "core/flac/decode/flac_residual.h"
#include "core/flac/format/flac_frame.h"

#include <algorithm>

namespace tessaline {

namespace {

// Up to 24 bits per sample, so a side channel's 25 bits still fit int32 arithmetic; blocks fit 16
// bits; 8 channels is the size of the plane pointer arrays below.
constexpr unsigned MaxBits = 24;
constexpr unsigned MaxBlockSize = 65535;
constexpr unsigned MaxChannels = 8;

} // namespace

// m_width is bytes per sample rounded up: 20 bits gives 3. An unsupported format is not refused
// here; every parse then fails.
FlacFrameDecoder::FlacFrameDecoder(unsigned channels, unsigned bitsPerSample)
    : m_channels(channels), m_bitsPerSample(bitsPerSample), m_width((bitsPerSample + 7) / 8),
      m_supported(channels >= 1 && channels <= MaxChannels && bitsPerSample >= 4 &&
                  bitsPerSample <= MaxBits)
{}

// Reads the header and subframes into `planes`, predictions not yet undone. `room` bounds the
// bytes write may later put out, so a frame too big for the output is refused before any decoding.
bool FlacFrameDecoder::parse(const uint8_t *frame, std::size_t size, std::size_t room,
                             std::vector<int32_t> &planes, Parsed *parsed)
{
    FlacFrameInfo info;
    // The frame must at least reach past its header to the two CRC-16 bytes.
    if (!m_supported || !readFlacFrameHeader(frame, size, &info) || size < info.length + 2)
        return false;
    // The channel assignment is the high nibble of the fourth header byte: 0..7 independent
    // channels, 8 left/side, 9 side/right, 10 mid/side, 11..15 reserved.
    const unsigned assignment = frame[3] >> 4;
    // A zero sample size in the frame header means STREAMINFO's; any other size or channel count
    // than the stream's is refused.
    const unsigned bitsPerSample = info.bitsPerSample ? info.bitsPerSample : m_bitsPerSample;
    if (info.channels != m_channels || bitsPerSample != m_bitsPerSample || assignment > 10)
        return false;
    const unsigned blockSize = info.blockSize;
    if (blockSize == 0 || blockSize > MaxBlockSize || std::size_t(blockSize) * sampleBytes() > room)
        return false;
    // The plane buffer only grows, so later frames of the same or smaller size reuse it.
    if (planes.size() < std::size_t(blockSize) * m_channels)
        planes.resize(std::size_t(blockSize) * m_channels);
    parsed->blockSize = blockSize;
    parsed->assignment = assignment;
    parsed->planes = planes.data();

    // Subframes end where the CRC-16 starts, padded to a whole byte.
    FlacBitReader bits(frame + info.length, frame + size - 2);
    for (unsigned c = 0; c < m_channels; ++c) {
        // The side channel carries one bit more.
        const bool side = (assignment == 8 && c == 1) || (assignment == 9 && c == 0) ||
                          (assignment == 10 && c == 1);
        if (!readSubframe(bits, blockSize, bitsPerSample + (side ? 1 : 0), parsed->plane(c),
                          &parsed->predictions[c]))
            return false;
    }
    const std::size_t used = bits.position();
    // Subframes must use every byte up to the CRC: with 125 bytes there, 1000 bits used passes,
    // while 992 bits would leave a whole byte unread and fail.
    if (bits.failed() || (used + 7) / 8 != size - 2 - info.length)
        return false;
    // Padding up to the byte boundary must be zero: with 1003 bits used, the remaining 5 bits are
    // read and must all be 0.
    return used % 8 == 0 || bits.bits(8 - used % 8) == 0;
}

// Reads only the first two predictions, so callers check for stereo themselves.
bool FlacFrameDecoder::Parsed::pairable() const
{
    return predictions[0].kind == FlacPrediction::Linear &&
           predictions[1].kind == FlacPrediction::Linear;
}

// Undoes each channel's prediction in place, then puts back wasted bits. With `linearDone`, linear
// channels were already restored by a joint routine and are skipped; fixed ones are always
// restored here.
void FlacFrameDecoder::restore(Parsed &parsed, bool linearDone)
{
    const unsigned blockSize = parsed.blockSize;
    // The pair routine's result says whether it handled both channels; if not, each channel falls
    // back to restoreLinear below.
    if (!linearDone && m_channels == 2 && parsed.pairable())
        linearDone = restoreLinearPair(parsed.plane(0), parsed.plane(1), blockSize,
                                       parsed.predictions[0], parsed.predictions[1]);
    for (unsigned c = 0; c < m_channels; ++c) {
        const FlacPrediction &p = parsed.predictions[c];
        int32_t *samples = parsed.plane(c);
        if (p.kind == FlacPrediction::Fixed)
            restoreFixed(samples, blockSize, p.order);
        else if (p.kind == FlacPrediction::Linear && !linearDone)
            restoreLinear(samples, blockSize, p);
        // Subframes were predicted at the reduced width, so the shift comes after prediction;
        // going through uint32 keeps it defined for negative samples.
        if (p.wasted)
            for (unsigned i = 0; i < blockSize; ++i)
                samples[i] = int32_t(uint32_t(samples[i]) << p.wasted);
    }
}

// Turns decorrelated stereo back into left and right in place, then reports whether every sample
// fits the stream's sample size.
bool FlacFrameDecoder::join(const Parsed &parsed) const
{
    const unsigned blockSize = parsed.blockSize;
    int32_t *first = parsed.plane(0), *second = parsed.plane(1);
    switch (parsed.assignment) {
    case 8: // left, side
        for (unsigned i = 0; i < blockSize; ++i)
            second[i] = int32_t(uint32_t(first[i]) - uint32_t(second[i]));
        break;
    case 9: // side, right
        for (unsigned i = 0; i < blockSize; ++i)
            first[i] = int32_t(uint32_t(first[i]) + uint32_t(second[i]));
        break;
    case 10: // mid, side
        for (unsigned i = 0; i < blockSize; ++i) {
            const int32_t side = second[i];
            // Mid lost its low bit when halved and side's low bit restores it: mid 5, side 3 gives
            // 11, then left (11+3)>>1 = 7 and right (11-3)>>1 = 4.
            const int32_t mid = int32_t((uint32_t(first[i]) << 1) | (uint32_t(side) & 1));
            first[i] = int32_t(uint32_t(mid) + uint32_t(side)) >> 1;
            second[i] = int32_t(uint32_t(mid) - uint32_t(side)) >> 1;
        }
        break;
    default:
        break;
    }
    // Samples that do not fit in the stream's bits make libFLAC drop the
    // frame (as a CRC mismatch): such a frame is left to it, so that the
    // cut fails as every player would.
    uint32_t magnitudes = 0;
    for (unsigned c = 0; c < m_channels; ++c) {
        const int32_t *samples = parsed.plane(c);
        for (unsigned i = 0; i < blockSize; ++i)
            magnitudes |= uint32_t(samples[i] ^ (samples[i] >> 31));
    }
    return !(magnitudes >> (m_bitsPerSample - 1));
}

// Joins the channels and lays them out with writeMd5Bytes, m_width bytes per sample; returns
// blockSize times sampleBytes(), or 0 when a sample overflows.
std::size_t FlacFrameDecoder::write(const Parsed &parsed, uint8_t *out) const
{
    if (!join(parsed))
        return 0;
    const unsigned blockSize = parsed.blockSize;
    const int32_t *planes[MaxChannels];
    for (unsigned c = 0; c < m_channels; ++c)
        planes[c] = parsed.plane(c);
    writeMd5Bytes(planes, m_channels, blockSize, m_width, out);
    return std::size_t(blockSize) * sampleBytes();
}

// Returns samples per channel, 0 on any failure. m_planes is reused, so each call overwrites the
// planes of the last.
unsigned FlacFrameDecoder::decode(const uint8_t *frame, std::size_t size, uint8_t *out,
                                  std::size_t room)
{
    Parsed parsed;
    if (!parse(frame, size, room, m_planes, &parsed))
        return 0;
    restore(parsed, false);
    return write(parsed, out) ? parsed.blockSize : 0;
}

// The second frame needs its own m_nextPlanes, as both are held at once, and only the room left
// after the first frame's bytes.
unsigned FlacFrameDecoder::decodeTwo(const uint8_t *frame, std::size_t size, const uint8_t *next,
                                     std::size_t nextSize, uint8_t *out, std::size_t room)
{
    Parsed first, second;
    if (!parse(frame, size, room, m_planes, &first))
        return 0;
    const std::size_t firstBytes = std::size_t(first.blockSize) * sampleBytes();
    if (!parse(next, nextSize, room - firstBytes, m_nextPlanes, &second))
        return 0;
    restoreBoth(first, second);
    if (!write(first, out) || !write(second, out + firstBytes))
        return 0;
    return first.blockSize + second.blockSize;
}

void FlacFrameDecoder::restoreBoth(Parsed &first, Parsed &second)
{
    // Two stereo frames of one length, each predicted linearly: their four
    // channels at once.
    bool linearDone = false;
    // The joint routine needs equal block sizes and all four channels linear; otherwise each frame
    // is restored alone, still trying the pair routine.
    if (m_channels == 2 && first.blockSize == second.blockSize && first.pairable() &&
        second.pairable()) {
        int32_t *const planes[4] = {first.plane(0), first.plane(1), second.plane(0),
                                    second.plane(1)};
        const FlacPrediction *const predictions[4] = {&first.predictions[0], &first.predictions[1],
                                                      &second.predictions[0],
                                                      &second.predictions[1]};
        linearDone = restoreLinearQuad(planes, first.blockSize, predictions);
    }
    restore(first, linearDone);
    restore(second, linearDone);
}

// Hands joined planes to `sink` instead of bytes. The frames lie back to back, sizes[i] being
// frame i's length; returns how many were handed before the first failure.
std::size_t FlacFrameDecoder::decodeFramesToPlanes(const uint8_t *frames, const uint32_t *sizes,
                                                   std::size_t count, const PlaneSink &sink)
{
    // No bytes are written: room for any frame.
    const std::size_t room = std::size_t(-1);
    const auto hand = [&](const Parsed &parsed) {
        if (!join(parsed))
            return false;
        const int32_t *planes[MaxChannels];
        for (unsigned c = 0; c < m_channels; ++c)
            planes[c] = parsed.plane(c);
        sink(planes, parsed.blockSize);
        return true;
    };
    const uint8_t *frame = frames;
    std::size_t handed = 0;
    while (handed < count) {
        Parsed first, second;
        if (!parse(frame, sizes[handed], room, m_planes, &first))
            return handed;
        const uint8_t *next = frame + sizes[handed];
        // Two at a time where there are two: they are predicted side by side.
        if (handed + 1 < count && parse(next, sizes[handed + 1], room, m_nextPlanes, &second)) {
            restoreBoth(first, second);
            if (!hand(first))
                return handed;
            // The first frame was already handed, so it is counted.
            if (!hand(second))
                return handed + 1;
            frame = next + sizes[handed + 1];
            handed += 2;
            continue;
        }
        restore(first, false);
        if (!hand(first))
            return handed;
        frame = next;
        ++handed;
    }
    return handed;
}

// Succeeds only when `count` frames fill exactly `size` bytes; any failing frame, or too few
// samples, gives false.
bool FlacFrameDecoder::decodeFrames(const uint8_t *frames, const uint32_t *sizes, std::size_t count,
                                    uint8_t *out, std::size_t size)
{
    const uint8_t *frame = frames;
    std::size_t written = 0;
    for (std::size_t i = 0; i < count;) {
        // Two at a time where there are two: they are predicted side by side.
        const bool two = i + 1 < count;
        // Room shrinks by what has been written, so a frame that would overrun `out` fails in
        // parse.
        const unsigned samples = two ? decodeTwo(frame, sizes[i], frame + sizes[i], sizes[i + 1],
                                                 out + written, size - written)
                                     : decode(frame, sizes[i], out + written, size - written);
        if (samples == 0)
            return false;
        // samples is per channel across both frames; sampleBytes() turns it into bytes.
        written += samples * sampleBytes();
        frame += sizes[i] + (two ? sizes[i + 1] : 0);
        i += two ? 2 : 1;
    }
    return written == size;
}

// Reads one subframe at `bitsPerSample`, the side channel's extra bit included, leaving residuals
// in `samples` and recording in `prediction` how to restore them.
bool FlacFrameDecoder::readSubframe(FlacBitReader &bits, unsigned blockSize, unsigned bitsPerSample,
                                    int32_t *samples, FlacPrediction *prediction)
{
    const uint32_t header = bits.bits(8);
    if (header & 0x80)
        return false;
    const unsigned type = (header >> 1) & 0x3F;
    prediction->kind = FlacPrediction::None;
    prediction->wasted = 0;
    if (header & 1) {
        // Wasted bits are coded in unary as the count minus one: 001 gives 3. At least one
        // significant bit must remain.
        prediction->wasted = bits.unary(bitsPerSample) + 1;
        if (bits.failed() || prediction->wasted >= bitsPerSample)
            return false;
    }
    const unsigned width = bitsPerSample - prediction->wasted;

    if (type == 0) { // constant
        std::fill(samples, samples + blockSize, bits.signedBits(width));
    } else if (type == 1) { // verbatim
        for (unsigned i = 0; i < blockSize; ++i)
            samples[i] = bits.signedBits(width);
    } else if (type >= 8 && type <= 12) { // fixed
        const unsigned order = type - 8;
        // Warm-up samples cannot outnumber the block.
        if (order > blockSize)
            return false;
        for (unsigned i = 0; i < order; ++i)
            samples[i] = bits.signedBits(width);
        if (!readFlacResidual(bits, blockSize, order, samples))
            return false;
        prediction->kind = FlacPrediction::Fixed;
        prediction->order = order;
    } else if (type >= 32) { // linear prediction
        const unsigned order = type - 31;
        if (order > blockSize)
            return false;
        for (unsigned i = 0; i < order; ++i)
            samples[i] = bits.signedBits(width);
        // Precision code 15 gives 16, which FLAC reserves; a negative shift is refused too.
        const unsigned precision = bits.bits(4) + 1;
        const int shift = bits.signedBits(5);
        if (precision == 16 || shift < 0)
            return false;
        for (unsigned i = 0; i < order; ++i)
            prediction->coefficients[i] = bits.signedBits(precision);
        if (!readFlacResidual(bits, blockSize, order, samples))
            return false;
        prediction->kind = FlacPrediction::Linear;
        prediction->order = order;
        prediction->shift = unsigned(shift);
    } else {
        // Types 2..7 and 13..31 are reserved.
        return false; // reserved
    }
    // A read past the frame's end yields zeros and sets failed, so this one check catches a
    // truncated subframe at any step above.
    return !bits.failed();
}

} // namespace tessaline
