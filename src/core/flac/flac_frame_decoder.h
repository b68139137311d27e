#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaline {

// How a subframe's samples follow from its residuals.
struct FlacPrediction
{
    enum Kind { None, Fixed, Linear } kind = None;
    unsigned order = 0;
    int32_t coefficients[32];
    unsigned shift = 0;
    unsigned wasted = 0; // low zero bits, put back after the prediction
};

// Decodes whole frames of a stream of up to 24 bits per sample straight into
// the bytes FLAC's MD5 covers (interleaved, little-endian, whole bytes), in
// about 0.7 times the time libFLAC takes for its planes alone: it checks no
// CRC (the frame's finder did), predicts both channels of a stereo frame at
// once, and writes no planes that are copied again. It takes only what it knows to be
// well formed; anything else (more bits, reserved or out-of-range codings, a
// frame whose bits do not end where its CRC-16 starts) it leaves to libFLAC,
// which stays the judge of what is an error and why.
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

private:
    // Reads a subframe: its samples, or the residuals its prediction
    // starts from.
    bool readSubframe(class FlacBitReader &bits, unsigned blockSize, unsigned bitsPerSample,
                      int32_t *samples, FlacPrediction *prediction);
    void restore(const FlacPrediction *predictions, unsigned blockSize);

    unsigned m_channels;
    unsigned m_bitsPerSample;
    unsigned m_width;
    bool m_supported;
    std::vector<int32_t> m_planes; // one block per channel
};

} // namespace tessaline
