// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_md5_bytes.h"

namespace tessaline {

namespace {

// Writes the low Width bytes of the value, lowest first; converting to uint32_t first makes the
// shift defined for negative samples, so -1 at Width 2 gives 0xFF, 0xFF.
template <unsigned Width> void store(int32_t value, uint8_t *out)
{
    for (unsigned b = 0; b < Width; ++b)
        out[b] = uint8_t(uint32_t(value) >> (8 * b));
}

// Interleaves sample by sample and channel by channel, moving out on by Width for each value, so
// out needs channels * samples * Width bytes.
template <unsigned Width>
void write(const int32_t *const planes[], unsigned channels, unsigned samples, uint8_t *out)
{
    // Stereo has its own loop with both planes held in locals; it writes the same bytes as the
    // general loop below.
    if (channels == 2) {
        const int32_t *left = planes[0], *right = planes[1];
        for (unsigned i = 0; i < samples; ++i, out += 2 * Width) {
            store<Width>(left[i], out);
            store<Width>(right[i], out + Width);
        }
        return;
    }
    for (unsigned i = 0; i < samples; ++i)
        for (unsigned c = 0; c < channels; ++c, out += Width)
            store<Width>(planes[c][i], out);
}

} // namespace

void writeMd5Bytes(const int32_t *const planes[], unsigned channels, unsigned samples,
                   unsigned width, uint8_t *out)
{
    switch (width) {
    case 1:
        return write<1>(planes, channels, samples, out);
    case 2:
        return write<2>(planes, channels, samples, out);
    case 3:
        return write<3>(planes, channels, samples, out);
    // Any width other than 1, 2 or 3 is written as 4 bytes.
    default:
        return write<4>(planes, channels, samples, out);
    }
}

} // namespace tessaline
