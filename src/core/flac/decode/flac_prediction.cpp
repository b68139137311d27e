// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_prediction.h"

#include <algorithm>
#include <array>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessaline {

namespace {

// Linear prediction. Sums in 64 bits: no stream's coefficients (15 bits, at
// most 32 of them) and samples (up to 25 bits with a side channel) can
// overflow them, and x86-64 multiplies them as fast as 32-bit ones. Kept
// scalar: the sum over the older samples can then be made while the newest
// is still being computed, and a vector's horizontal sum would only lengthen
// that chain.
template <unsigned Order>
__attribute__((optimize("no-tree-vectorize"))) void
restoreLpc(int32_t *s, unsigned n, const int32_t *coefficients, unsigned shift)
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

// The unrolled forms, by order: element k predicts from k + 1 samples.
constexpr unsigned UnrolledOrders = 12;
template <typename Function, template <unsigned> class Form, std::size_t... Orders>
constexpr std::array<Function, sizeof...(Orders)> unrolled(std::index_sequence<Orders...>)
{
    return {Form<unsigned(Orders) + 1>::function...};
}
template <unsigned Order> struct LpcForm
{
    static constexpr auto function = &restoreLpc<Order>;
};
using LpcFunction = void (*)(int32_t *, unsigned, const int32_t *, unsigned);
constexpr auto lpcForms =
    unrolled<LpcFunction, LpcForm>(std::make_index_sequence<UnrolledOrders>());

__attribute__((optimize("no-tree-vectorize"))) void
restoreLpc(int32_t *s, unsigned n, unsigned order, const int32_t *c, unsigned shift)
{
    if (order >= 1 && order <= UnrolledOrders)
        return lpcForms[order - 1](s, n, c, shift);
    for (unsigned i = order; i < n; ++i) {
        int64_t sum = 0;
        for (unsigned j = order; j-- > 0;)
            sum += int64_t(c[j]) * s[i - 1 - j];
        s[i] = int32_t(uint32_t(s[i]) + uint32_t(sum >> shift));
    }
}

#if defined(__x86_64__)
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
    unrolled<QuadFunction, QuadForm>(std::make_index_sequence<UnrolledOrders>());

// Whether the four channels can be predicted together: false (nothing done)
// leaves them to be predicted one by one. The first `distinct` channels are
// all there are; the lanes after them repeat them and store the same samples.
bool togetherIfAble(int32_t *const s[4], unsigned n, const FlacPrediction *const p[4],
                    unsigned distinct)
{
    static const bool available = __builtin_cpu_supports("avx2");
    unsigned order = 0;
    for (unsigned c = 0; c < 4; ++c)
        order = std::max(order, p[c]->order);
    if (!available || order > UnrolledOrders || order >= n)
        return false;
    // A channel of a lower order first predicts up to where the lanes start.
    for (unsigned c = 0; c < distinct; ++c)
        restoreLpc(s[c], order, p[c]->order, p[c]->coefficients, p[c]->shift);
    quadForms[order - 1](s, n, p);
    return true;
}
#else
bool togetherIfAble(int32_t *const[4], unsigned, const FlacPrediction *const[4], unsigned)
{
    return false;
}
#endif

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
