// SPDX-License-Identifier: GPL-3.0-or-later
// Built on x86-64 only; called only where the processor runs x86-64-v3 code
// (its leading-zero count and shifts make the Rice codes cheaper to read).
#include "core/flac/decode/flac_residual_body.h"

#if defined(__x86_64__)
namespace tessaline {

__attribute__((target("arch=x86-64-v3"))) bool
readFlacResidualV3(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples)
{
    return readFlacResidualBody(bits, blockSize, order, samples);
}

} // namespace tessaline
#endif
