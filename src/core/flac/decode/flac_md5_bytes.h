// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tessaline {

// Writes `samples` samples of each plane as FLAC's MD5 covers them:
// interleaved, little-endian, `width` (1..4) whole bytes each.
void writeMd5Bytes(const int32_t *const planes[], unsigned channels, unsigned samples,
                   unsigned width, uint8_t *out);

} // namespace tessaline
