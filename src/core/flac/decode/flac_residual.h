// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tessaline {

class FlacBitReader;

// Reads a subframe's residuals (partitions of Rice codes, or of plain numbers
// where the parameter says "escape") into samples[order, blockSize); false
// when they are not well formed. Built twice, plainly and for x86-64-v3
// processors; the second is taken where flacVectorPaths() allows.
bool readFlacResidual(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples);

} // namespace tessaline
