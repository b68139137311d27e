// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The residual reader's body, included by the files that build it for each
// processor.

#include "core/flac/decode/flac_bit_reader.h"

#include <algorithm>

namespace tessaline {

__attribute__((always_inline)) inline bool
readFlacResidualBody(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples)
{
    // Method 0 gives 4-bit Rice parameters and method 1 gives 5-bit ones; 2 and 3 are reserved and
    // refused.
    const unsigned method = bits.bits(2);
    if (method > 1)
        return false;
    const unsigned parameterBits = method == 0 ? 4 : 5;
    // The all-ones parameter (15 or 31) marks an escaped partition of plain signed numbers of a
    // stated width.
    const unsigned escape = (1u << parameterBits) - 1;
    const unsigned partitionOrder = bits.bits(4);
    const unsigned partitions = 1u << partitionOrder;
    // The partitions must split the block evenly: a block of 4608 at partition order 4 gives 16
    // partitions of 288.
    if (blockSize % partitions != 0)
        return false;
    const unsigned partitionSize = blockSize >> partitionOrder;
    // The first partition gives up `order` places to the warm-up samples, so it must hold at least
    // that many.
    if (partitionSize < order)
        return false;
    int32_t *out = samples + order;
    for (unsigned p = 0; p < partitions; ++p) {
        // With order 8 and partitions of 288, the first reads 280 residuals and each later one
        // reads 288.
        const unsigned n = p == 0 ? partitionSize - order : partitionSize;
        const unsigned parameter = bits.bits(parameterBits);
        if (parameter == escape) {
            const unsigned width = bits.bits(5);
            // A width of zero means every residual in the partition is zero, and no bits are read
            // for them.
            if (width == 0)
                std::fill(out, out + n, 0);
            else
                for (unsigned i = 0; i < n; ++i)
                    out[i] = bits.signedBits(width);
        } else {
            bits.rice(out, n, parameter);
        }
        // The reader's failure is checked once per partition, after its values have been written.
        if (bits.failed())
            return false;
        out += n;
    }
    return true;
}

#if defined(__x86_64__)
// In flac_residual_x86.cpp.
bool readFlacResidualV3(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples);
#endif

} // namespace tessaline
