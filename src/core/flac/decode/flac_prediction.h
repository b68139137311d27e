// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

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

// Each turns residuals into samples in place: samples[0, order) are the
// warm-up samples, samples[order, n) hold the residuals.

// A fixed predictor of order 0 to 4.
void restoreFixed(int32_t *samples, unsigned n, unsigned order);
// Linear prediction, one channel.
void restoreLinear(int32_t *samples, unsigned n, const FlacPrediction &prediction);
// Both channels of a stereo frame at once, faster; false (nothing done) when
// the processor or the orders do not allow it.
bool restoreLinearPair(int32_t *first, int32_t *second, unsigned n, const FlacPrediction &p0,
                       const FlacPrediction &p1);
// Two stereo frames' four channels (of one length) at once; as above.
bool restoreLinearQuad(int32_t *const samples[4], unsigned n,
                       const FlacPrediction *const predictions[4]);

} // namespace tessaline
