// SPDX-License-Identifier: GPL-3.0-or-later
// Built on x86-64 only; called only where the processor has AVX2.
#include "core/flac/decode/flac_prediction_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace tessaline {

namespace {

// Four channels predicted at once, a 64-bit lane each: one chain of
// dependent steps for the four, where the scalar way has one each. The
// products are exact in 64 bits; of the sum shifted right only the low 32
// bits count, which a logical shift gives as well as an arithmetic one (the
// shift is at most 15).
template <unsigned Order>
__attribute__((target("avx2"))) void restoreLpcQuad(int32_t *const s[4], unsigned n,
                                                    const FlacPrediction *const p[4])
{
    auto coefficient = [&](unsigned channel, unsigned j) {
        return j < p[channel]->order ? p[channel]->coefficients[j] : 0;
    };
    __m256i c[Order], h[Order]; // h[0] the newest
    for (unsigned j = 0; j < Order; ++j) {
        c[j] = _mm256_set_epi64x(coefficient(3, j), coefficient(2, j), coefficient(1, j),
                                 coefficient(0, j));
        h[j] = _mm256_set_epi64x(s[3][Order - 1 - j], s[2][Order - 1 - j], s[1][Order - 1 - j],
                                 s[0][Order - 1 - j]);
    }
    const __m256i shifts = _mm256_set_epi64x(p[3]->shift, p[2]->shift, p[1]->shift, p[0]->shift);
    int32_t *const s0 = s[0], *const s1 = s[1], *const s2 = s[2], *const s3 = s[3];
    for (unsigned i = Order; i < n; ++i) {
        __m256i older = _mm256_setzero_si256();
#pragma GCC unroll 32
        for (unsigned k = Order - 1; k > 0; --k)
            older = _mm256_add_epi64(older, _mm256_mul_epi32(c[k], h[k]));
        // Kept whole: the compiler would otherwise spread the newest
        // product's sum over the others.
        __asm__("" : "+x"(older));
        const __m256i sum = _mm256_add_epi64(older, _mm256_mul_epi32(c[0], h[0]));
        const __m256i residuals = _mm256_set_epi64x(s3[i], s2[i], s1[i], s0[i]);
        const __m256i samples = _mm256_add_epi32(_mm256_srlv_epi64(sum, shifts), residuals);
        const __m128i low = _mm256_castsi256_si128(samples);
        const __m128i high = _mm256_extracti128_si256(samples, 1);
        s0[i] = _mm_cvtsi128_si32(low);
        s1[i] = _mm_extract_epi32(low, 2);
        s2[i] = _mm_cvtsi128_si32(high);
        s3[i] = _mm_extract_epi32(high, 2);
#pragma GCC unroll 32
        for (unsigned k = Order - 1; k > 0; --k)
            h[k] = h[k - 1];
        h[0] = samples;
    }
}

template <unsigned Order> struct QuadForm
{
    static constexpr auto function = &restoreLpcQuad<Order>;
};
using QuadFunction = void (*)(int32_t *const[4], unsigned, const FlacPrediction *const[4]);
constexpr auto quadForms =
    unrolledLpcForms<QuadFunction, QuadForm>(std::make_index_sequence<UnrolledLpcOrders>());

} // namespace

void restoreLpcFourLanesAvx2(int32_t *const samples[4], unsigned n, unsigned order,
                             const FlacPrediction *const predictions[4])
{
    quadForms[order - 1](samples, n, predictions);
}

} // namespace tessaline
#endif
