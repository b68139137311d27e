// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_residual.h"

#include "core/flac/decode/flac_residual_body.h"
#include "core/flac/format/flac_cpu.h"

namespace tessaline {

bool readFlacResidual(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples)
{
#if defined(__x86_64__)
    // The x86-64-v3 build runs the same body and is taken only where flacVectorPaths() allows;
    // otherwise the plain build reads the bits.
    if (flacVectorPaths())
        return readFlacResidualV3(bits, blockSize, order, samples);
#endif
    return readFlacResidualBody(bits, blockSize, order, samples);
}

} // namespace tessaline
