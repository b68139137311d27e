// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/decode/flac_prediction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaline {

// Decodes whole frames of a stream of up to 24 bits per sample straight into
// the bytes FLAC's MD5 covers (interleaved, little-endian, whole bytes). For
// stereo it takes half the time libFLAC takes for its planes alone (0.8 of it
// for mono): it checks no CRC (the frame's finder did), predicts the channels
// of two stereo frames side by side, and writes no planes that are copied
// again. It takes only what it knows to be well formed; anything else (more
// bits, reserved or out-of-range codings, a frame whose bits do not end where
// its CRC-16 starts) it leaves to libFLAC, which stays the judge of what is an
// error and why. That includes samples that do not fit in the stream's bits.
// It can also hand each frame's samples over as planes (for the levels).
class FlacFrameDecoder
{
public:
    FlacFrameDecoder(unsigned channels, unsigned bitsPerSample);

    // False when the stream's format is left to libFLAC altogether.
    bool supported() const { return m_supported; }
    // Bytes of decoded audio per sample (all channels).
    std::size_t sampleBytes() const { return std::size_t(m_channels) * m_width; }

    // Decodes the frame at `frame` (`size` bytes, CRC-16 included) into
    // `out`, which has room for `room` bytes. Returns the samples per channel
    // written, or 0 when the frame is left to libFLAC (nothing to rely on in
    // `out` then).
    unsigned decode(const uint8_t *frame, std::size_t size, uint8_t *out, std::size_t room);
    // Decodes two frames that follow each other, `frame` then `next`, into
    // `out` one after the other: the samples per channel of both, or 0 as
    // decode(). Faster than two calls: their predictions run side by side.
    unsigned decodeTwo(const uint8_t *frame, std::size_t size, const uint8_t *next,
                       std::size_t nextSize, uint8_t *out, std::size_t room);
    // Decodes `count` frames stored one after the other at `frames` (their
    // sizes in `sizes`), two at a time, into exactly `size` bytes at `out`;
    // false as soon as one is left to libFLAC or they do not fill them.
    bool decodeFrames(const uint8_t *frames, const uint32_t *sizes, std::size_t count, uint8_t *out,
                      std::size_t size);

    // Called with each frame's samples, a plane per channel.
    using PlaneSink = std::function<void(const int32_t *const planes[], unsigned samples)>;
    // Decodes `count` frames stored one after the other at `frames` as
    // decodeFrames() does, but hands each one's planes to `sink` in order
    // instead of writing bytes: the number of frames handed over, fewer than
    // `count` from the first one left to libFLAC on.
    std::size_t decodeFramesToPlanes(const uint8_t *frames, const uint32_t *sizes,
                                     std::size_t count, const PlaneSink &sink);

private:
    // A frame read, its predictions not yet applied.
    struct Parsed
    {
        unsigned blockSize = 0;
        unsigned assignment = 0; // channel assignment (8..10: stereo decorrelation)
        FlacPrediction predictions[8];
        int32_t *planes = nullptr; // a block per channel
        int32_t *plane(unsigned channel) const { return planes + std::size_t(channel) * blockSize; }
        bool pairable() const; // both channels of a stereo frame predicted linearly
    };

    // Reads a frame's subframes into `planes`; false when it is left to libFLAC.
    bool parse(const uint8_t *frame, std::size_t size, std::size_t room,
               std::vector<int32_t> &planes, Parsed *parsed);
    // Reads a subframe: its samples, or the residuals its prediction
    // starts from.
    bool readSubframe(class FlacBitReader &bits, unsigned blockSize, unsigned bitsPerSample,
                      int32_t *samples, FlacPrediction *prediction);
    // Applies the predictions (the linear ones already, with `linearDone`)
    // and puts back the wasted bits.
    void restore(Parsed &parsed, bool linearDone);
    // Decorrelates the channels; false when a sample does not fit in the
    // stream's bits.
    bool join(const Parsed &parsed) const;
    // Joins the channels and writes the bytes; gives their count, or 0 as join().
    std::size_t write(const Parsed &parsed, uint8_t *out) const;
    // Both frames' predictions applied, the stereo pairs' side by side where
    // they can be.
    void restoreBoth(Parsed &first, Parsed &second);

    unsigned m_channels;
    unsigned m_bitsPerSample;
    unsigned m_width;
    bool m_supported;
    std::vector<int32_t> m_planes;     // one block per channel
    std::vector<int32_t> m_nextPlanes; // the second frame's, in decodeTwo()
};

} // namespace tessaline
