// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_prediction.h"

#include "core/flac/decode/flac_prediction_lanes.h"
#include "core/flac/format/flac_cpu.h"

#include <algorithm>

namespace tessaline {

namespace {

// GCC vectorizes the scalar loops below on its own, which makes them slower
// (see restoreLpc); Clang has no such switch per function, nor the need.
#if defined(__clang__)
#define TESSALINE_SCALAR
#else
#define TESSALINE_SCALAR __attribute__((optimize("no-tree-vectorize")))
#endif

// Linear prediction. Sums in 64 bits: no stream's coefficients (15 bits, at
// most 32 of them) and samples (up to 25 bits with a side channel) can
// overflow them, and x86-64 multiplies them as fast as 32-bit ones. Kept
// scalar: the sum over the older samples can then be made while the newest
// is still being computed, and a vector's horizontal sum would only lengthen
// that chain.
template <unsigned Order>
TESSALINE_SCALAR void restoreLpc(int32_t *s, unsigned n, const int32_t *coefficients,
                                 unsigned shift)
{
    // The last samples stay in registers (newest first): read back from
    // memory, each would wait for its own store on the way.
    int64_t c[Order], h[Order];
#pragma GCC unroll 32
    for (unsigned j = 0; j < Order; ++j) {
        c[j] = coefficients[j];
        h[j] = s[Order - 1 - j];
    }
    for (unsigned i = Order; i < n; ++i) {
        // The newest sample last: the older ones' products need not wait.
        int64_t sum = 0;
#pragma GCC unroll 32
        for (unsigned k = Order; k > 0; --k)
            sum += c[k - 1] * h[k - 1];
        const int32_t sample = int32_t(uint32_t(s[i]) + uint32_t(sum >> shift));
        s[i] = sample;
#pragma GCC unroll 32
        for (unsigned k = Order - 1; k > 0; --k)
            h[k] = h[k - 1];
        h[0] = sample;
    }
}

template <unsigned Order> struct LpcForm
{
    static constexpr auto function = &restoreLpc<Order>;
};
using LpcFunction = void (*)(int32_t *, unsigned, const int32_t *, unsigned);
constexpr auto lpcForms =
    unrolledLpcForms<LpcFunction, LpcForm>(std::make_index_sequence<UnrolledLpcOrders>());

TESSALINE_SCALAR void restoreLpc(int32_t *s, unsigned n, unsigned order, const int32_t *c,
                                 unsigned shift)
{
    if (order >= 1 && order <= UnrolledLpcOrders)
        return lpcForms[order - 1](s, n, c, shift);
    for (unsigned i = order; i < n; ++i) {
        int64_t sum = 0;
        for (unsigned j = order; j-- > 0;)
            sum += int64_t(c[j]) * s[i - 1 - j];
        s[i] = int32_t(uint32_t(s[i]) + uint32_t(sum >> shift));
    }
}

// Whether the four channels can be predicted together: false (nothing done)
// leaves them to be predicted one by one. The first `distinct` channels are
// all there are; the lanes after them repeat them and store the same samples.
bool togetherIfAble(int32_t *const s[4], unsigned n, const FlacPrediction *const p[4],
                    unsigned distinct)
{
#if defined(__x86_64__)
    unsigned order = 0;
    for (unsigned c = 0; c < 4; ++c)
        order = std::max(order, p[c]->order);
    if (!flacVectorPaths() || order > UnrolledLpcOrders || order >= n)
        return false;
    // A channel of a lower order first predicts up to where the lanes start.
    for (unsigned c = 0; c < distinct; ++c)
        restoreLpc(s[c], order, p[c]->order, p[c]->coefficients, p[c]->shift);
    restoreLpcFourLanesAvx2(s, n, order, p);
    return true;
#else
    (void)s, (void)n, (void)p, (void)distinct;
    return false;
#endif
}

} // namespace

// Sums in unsigned numbers: a malformed stream then gives wrong samples (the
// stream's MD5 tells) but never undefined behaviour.
void restoreFixed(int32_t *s, unsigned n, unsigned order)
{
    auto u = [](int32_t v) { return uint32_t(v); };
    switch (order) {
    case 1:
        for (unsigned i = 1; i < n; ++i)
            s[i] = int32_t(u(s[i]) + u(s[i - 1]));
        break;
    case 2:
        for (unsigned i = 2; i < n; ++i)
            s[i] = int32_t(u(s[i]) + 2 * u(s[i - 1]) - u(s[i - 2]));
        break;
    case 3:
        for (unsigned i = 3; i < n; ++i)
            s[i] = int32_t(u(s[i]) + 3 * (u(s[i - 1]) - u(s[i - 2])) + u(s[i - 3]));
        break;
    case 4:
        for (unsigned i = 4; i < n; ++i)
            s[i] =
                int32_t(u(s[i]) + 4 * (u(s[i - 1]) + u(s[i - 3])) - 6 * u(s[i - 2]) - u(s[i - 4]));
        break;
    default:
        break;
    }
}

void restoreLinear(int32_t *samples, unsigned n, const FlacPrediction &prediction)
{
    restoreLpc(samples, n, prediction.order, prediction.coefficients, prediction.shift);
}

bool restoreLinearPair(int32_t *first, int32_t *second, unsigned n, const FlacPrediction &p0,
                       const FlacPrediction &p1)
{
    // The four lanes with the pair twice: as fast as a form of two lanes.
    int32_t *const samples[4] = {first, second, first, second};
    const FlacPrediction *const predictions[4] = {&p0, &p1, &p0, &p1};
    return togetherIfAble(samples, n, predictions, 2);
}

bool restoreLinearQuad(int32_t *const samples[4], unsigned n,
                       const FlacPrediction *const predictions[4])
{
    return togetherIfAble(samples, n, predictions, 4);
}

} // namespace tessaline
