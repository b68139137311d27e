#include "core/flac/flac_frame_decoder.h"

#include "core/flac/flac_frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessaline {

// Reads a frame's bits from the most significant on. The cache holds `count`
// bits at its top; below them may stand the next bits of the frame (never
// anything else), so that a refill may load eight bytes at once. Reads stop
// at the frame's end: what lies beyond reads as zeros and marks the reader
// failed.
class FlacBitReader
{
public:
    FlacBitReader(const uint8_t *begin, const uint8_t *end) : m_begin(begin), m_p(begin), m_end(end)
    {
        refill();
    }

    bool failed() const { return m_failed; }
    // Bits read so far.
    std::size_t position() const { return std::size_t(m_p - m_begin) * 8 - m_count; }

    // `n` bits (1..32) as an unsigned number.
    uint32_t bits(unsigned n)
    {
        if (m_count < n) {
            refill();
            if (m_count < n) {
                m_failed = true;
                m_count = n; // read on as zeros
            }
        }
        const uint32_t value = uint32_t(m_cache >> (64 - n));
        m_cache <<= n;
        m_count -= n;
        return value;
    }

    // `n` bits (1..32) as a two's complement number.
    int32_t signedBits(unsigned n)
    {
        const uint32_t value = bits(n) << (32 - n);
        return int32_t(value) >> (32 - n);
    }

    // Zeros up to the next one bit, that one read too; stops at `limit`.
    uint32_t unary(uint32_t limit)
    {
        uint32_t zeros = 0;
        for (;;) {
            const unsigned lead = m_cache ? unsigned(__builtin_clzll(m_cache)) : 64;
            if (lead < m_count) {
                m_cache <<= lead + 1; // lead + 1 <= m_count <= 63
                m_count -= lead + 1;
                return zeros + lead;
            }
            zeros += m_count;
            m_cache = 0;
            m_count = 0;
            if (zeros > limit || m_p == m_end) {
                m_failed = true;
                return 0;
            }
            refill();
        }
    }

    // Rice-coded residuals: `n` values with parameter `parameter` (0..30),
    // zigzag coded, into `out`.
    __attribute__((always_inline)) void rice(int32_t *out, unsigned n, unsigned parameter)
    {
        uint64_t cache = m_cache;
        unsigned count = m_count;
        const uint8_t *p = m_p;
        int32_t *const end = out + n;
        // A code read from the cache when it holds the whole code.
        const auto quick = [&](int32_t *to) {
            // The low bit set: an empty cache gives 63, which is never enough.
            const unsigned lead = unsigned(__builtin_clzll(cache | 1));
            const unsigned used = lead + 1 + parameter;
            if (used > count)
                return false;
            // One shift on the way to the next code; the low bits aside (two
            // shifts right: `parameter` may be 0).
            const uint32_t low = uint32_t(((cache << lead) << 1 >> (63 - parameter)) >> 1);
            cache <<= used;
            count -= used;
            const uint32_t value = (uint32_t(lead) << parameter) | low;
            *to = int32_t(value >> 1) ^ -int32_t(value & 1);
            return true;
        };
        for (int32_t *to = out; to != end;) {
            // Topped up to 56..63 bits for every two codes, which nearly
            // always fit: a branch on the count would often be mispredicted.
            // The load's address is known well ahead, so it does not hold
            // the codes up.
            if (m_end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                cache |= __builtin_bswap64(word) >> count;
                p += (63 - count) >> 3;
                count |= 56;
            }
            if (quick(to)) {
                if (++to == end)
                    break;
                if (quick(to)) {
                    ++to;
                    continue;
                }
            }
            // A long code, or the frame's last bytes: the careful way.
            m_cache = cache;
            m_count = count;
            m_p = p;
            *to++ = slowRice(parameter);
            if (m_failed)
                return;
            cache = m_cache;
            count = m_count;
            p = m_p;
        }
        m_cache = cache;
        m_count = count;
        m_p = p;
    }

private:
    // One Rice code read bit by bit where it need be.
    __attribute__((noinline)) int32_t slowRice(unsigned parameter)
    {
        const uint32_t high = unary(~uint32_t(0) >> parameter);
        const uint32_t low = parameter ? bits(parameter) : 0;
        const uint32_t value = (high << parameter) | low;
        return int32_t(value >> 1) ^ -int32_t(value & 1);
    }

    void refill()
    {
        if (m_end - m_p >= 8) {
            uint64_t word;
            std::memcpy(&word, m_p, 8);
            m_cache |= __builtin_bswap64(word) >> m_count;
            m_p += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56 && m_p < m_end) {
            m_cache |= uint64_t(*m_p++) << (56 - m_count);
            m_count += 8;
        }
    }

    const uint8_t *const m_begin;
    const uint8_t *m_p;
    const uint8_t *const m_end;
    uint64_t m_cache = 0;
    unsigned m_count = 0;
    bool m_failed = false;
};

namespace {

constexpr unsigned MaxBits = 24;
constexpr unsigned MaxBlockSize = 65535;
constexpr unsigned MaxChannels = 8;

// Residuals: partitions of Rice codes, or of plain numbers where the
// parameter says "escape". Fills samples[order, blockSize).
__attribute__((target_clones("arch=x86-64-v3", "default"))) bool
readResidual(FlacBitReader &bits, unsigned blockSize, unsigned order, int32_t *samples)
{
    const unsigned method = bits.bits(2);
    if (method > 1)
        return false;
    const unsigned parameterBits = method == 0 ? 4 : 5;
    const unsigned escape = (1u << parameterBits) - 1;
    const unsigned partitionOrder = bits.bits(4);
    const unsigned partitions = 1u << partitionOrder;
    if (blockSize % partitions != 0)
        return false;
    const unsigned partitionSize = blockSize >> partitionOrder;
    if (partitionSize < order)
        return false;
    int32_t *out = samples + order;
    for (unsigned p = 0; p < partitions; ++p) {
        const unsigned n = p == 0 ? partitionSize - order : partitionSize;
        const unsigned parameter = bits.bits(parameterBits);
        if (parameter == escape) {
            const unsigned width = bits.bits(5);
            if (width == 0)
                std::fill(out, out + n, 0);
            else
                for (unsigned i = 0; i < n; ++i)
                    out[i] = bits.signedBits(width);
        } else {
            bits.rice(out, n, parameter);
        }
        if (bits.failed())
            return false;
        out += n;
    }
    return true;
}

// The fixed predictors: samples[i] holds the residual and becomes the sample.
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
// Both channels of a stereo frame predicted at once, a 64-bit lane each:
// one chain of dependent steps for the two, where the scalar way has one
// each. The products are exact in 64 bits; of the sum shifted right only the
// low 32 bits count, which a logical shift gives as well as an arithmetic
// one (the shift is at most 15).
template <unsigned Order>
__attribute__((target("avx2"))) void restoreLpcPair(int32_t *s0, int32_t *s1, unsigned n,
                                                    const FlacPrediction &p0,
                                                    const FlacPrediction &p1)
{
    __m128i c[Order], h[Order]; // h[0] the newest
    for (unsigned j = 0; j < Order; ++j) {
        c[j] = _mm_set_epi64x(j < p1.order ? p1.coefficients[j] : 0,
                              j < p0.order ? p0.coefficients[j] : 0);
        h[j] = _mm_set_epi64x(s1[Order - 1 - j], s0[Order - 1 - j]);
    }
    const __m128i shifts = _mm_set_epi64x(p1.shift, p0.shift);
    for (unsigned i = Order; i < n; ++i) {
        // The newest samples last: the older ones' products need not wait.
        __m128i older = _mm_setzero_si128();
#pragma GCC unroll 32
        for (unsigned k = Order - 1; k > 0; --k)
            older = _mm_add_epi64(older, _mm_mul_epi32(c[k], h[k]));
        // Kept whole: the compiler would otherwise spread the newest
        // product's sum over the others.
        __asm__("" : "+x"(older));
        const __m128i sum = _mm_add_epi64(older, _mm_mul_epi32(c[0], h[0]));
        const __m128i residuals = _mm_set_epi64x(s1[i], s0[i]);
        const __m128i samples = _mm_add_epi32(_mm_srlv_epi64(sum, shifts), residuals);
        s0[i] = _mm_cvtsi128_si32(samples);
        s1[i] = _mm_extract_epi32(samples, 2);
#pragma GCC unroll 32
        for (unsigned k = Order - 1; k > 0; --k)
            h[k] = h[k - 1];
        h[0] = samples;
    }
}

template <unsigned Order> struct PairForm
{
    static constexpr auto function = &restoreLpcPair<Order>;
};
using PairFunction = void (*)(int32_t *, int32_t *, unsigned, const FlacPrediction &,
                              const FlacPrediction &);
constexpr auto pairForms =
    unrolled<PairFunction, PairForm>(std::make_index_sequence<UnrolledOrders>());

// Whether the pair can be predicted together: false leaves it to restore()'s
// channel by channel.
bool restoreLpcPair(int32_t *s0, int32_t *s1, unsigned n, const FlacPrediction &p0,
                    const FlacPrediction &p1)
{
    static const bool available = __builtin_cpu_supports("avx2");
    const unsigned order = std::max(p0.order, p1.order);
    if (!available || order > UnrolledOrders || order >= n)
        return false;
    // The channel of the lower order first predicts up to where the pair starts.
    restoreLpc(s0, order, p0.order, p0.coefficients, p0.shift);
    restoreLpc(s1, order, p1.order, p1.coefficients, p1.shift);
    pairForms[order - 1](s0, s1, n, p0, p1);
    return true;
}
// Two stereo frames' four channels predicted at once, as restoreLpcPair()
// does two.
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
        __asm__("" : "+x"(older)); // kept whole, as in restoreLpcPair()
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

// Whether the four channels can be predicted together (as restoreLpcPair()).
bool restoreLpcQuad(int32_t *const s[4], unsigned n, const FlacPrediction *const p[4])
{
    static const bool available = __builtin_cpu_supports("avx2");
    unsigned order = 0;
    for (int c = 0; c < 4; ++c)
        order = std::max(order, p[c]->order);
    if (!available || order > UnrolledOrders || order >= n)
        return false;
    for (int c = 0; c < 4; ++c)
        restoreLpc(s[c], order, p[c]->order, p[c]->coefficients, p[c]->shift);
    quadForms[order - 1](s, n, p);
    return true;
}
#else
bool restoreLpcPair(int32_t *, int32_t *, unsigned, const FlacPrediction &, const FlacPrediction &)
{
    return false;
}
bool restoreLpcQuad(int32_t *const[4], unsigned, const FlacPrediction *const[4])
{
    return false;
}
#endif

template <unsigned Width> void store(int32_t v, uint8_t *out)
{
    for (unsigned b = 0; b < Width; ++b)
        out[b] = uint8_t(uint32_t(v) >> (8 * b));
}

// Writes the planes (already one per output channel) interleaved.
template <unsigned Width>
void interleave(const int32_t *planes, unsigned stride, unsigned channels, unsigned n, uint8_t *out)
{
    if (channels == 2) {
        const int32_t *left = planes, *right = planes + stride;
        for (unsigned i = 0; i < n; ++i, out += 2 * Width) {
            store<Width>(left[i], out);
            store<Width>(right[i], out + Width);
        }
        return;
    }
    for (unsigned i = 0; i < n; ++i)
        for (unsigned c = 0; c < channels; ++c, out += Width)
            store<Width>(planes[c * stride + i], out);
}

void interleave(const int32_t *planes, unsigned stride, unsigned channels, unsigned n,
                unsigned width, uint8_t *out)
{
    switch (width) {
    case 1:
        return interleave<1>(planes, stride, channels, n, out);
    case 2:
        return interleave<2>(planes, stride, channels, n, out);
    default:
        return interleave<3>(planes, stride, channels, n, out);
    }
}

} // namespace

FlacFrameDecoder::FlacFrameDecoder(unsigned channels, unsigned bitsPerSample)
    : m_channels(channels), m_bitsPerSample(bitsPerSample), m_width((bitsPerSample + 7) / 8),
      m_supported(channels >= 1 && channels <= MaxChannels && bitsPerSample >= 4 &&
                  bitsPerSample <= MaxBits)
{}

bool FlacFrameDecoder::parse(const uint8_t *frame, std::size_t size, std::size_t room,
                             std::vector<int32_t> &planes, Parsed *parsed)
{
    FlacFrameInfo info;
    if (!m_supported || !readFlacFrameHeader(frame, size, &info) || size < info.length + 2)
        return false;
    const unsigned assignment = frame[3] >> 4;
    const unsigned bitsPerSample = info.bitsPerSample ? info.bitsPerSample : m_bitsPerSample;
    if (info.channels != m_channels || bitsPerSample != m_bitsPerSample || assignment > 10)
        return false;
    const unsigned blockSize = info.blockSize;
    if (blockSize == 0 || blockSize > MaxBlockSize || std::size_t(blockSize) * sampleBytes() > room)
        return false;
    if (planes.size() < std::size_t(blockSize) * m_channels)
        planes.resize(std::size_t(blockSize) * m_channels);
    parsed->blockSize = blockSize;
    parsed->assignment = assignment;
    parsed->planes = planes.data();

    // Subframes end where the CRC-16 starts, padded to a whole byte.
    FlacBitReader bits(frame + info.length, frame + size - 2);
    for (unsigned c = 0; c < m_channels; ++c) {
        // The side channel carries one bit more.
        const bool side = (assignment == 8 && c == 1) || (assignment == 9 && c == 0) ||
                          (assignment == 10 && c == 1);
        if (!readSubframe(bits, blockSize, bitsPerSample + (side ? 1 : 0), parsed->plane(c),
                          &parsed->predictions[c]))
            return false;
    }
    const std::size_t used = bits.position();
    if (bits.failed() || (used + 7) / 8 != size - 2 - info.length)
        return false;
    return used % 8 == 0 || bits.bits(8 - used % 8) == 0;
}

bool FlacFrameDecoder::Parsed::pairable() const
{
    return predictions[0].kind == FlacPrediction::Linear &&
           predictions[1].kind == FlacPrediction::Linear;
}

void FlacFrameDecoder::restore(Parsed &parsed, bool linearDone)
{
    const unsigned blockSize = parsed.blockSize;
    if (!linearDone && m_channels == 2 && parsed.pairable())
        linearDone = restoreLpcPair(parsed.plane(0), parsed.plane(1), blockSize,
                                    parsed.predictions[0], parsed.predictions[1]);
    for (unsigned c = 0; c < m_channels; ++c) {
        const FlacPrediction &p = parsed.predictions[c];
        int32_t *samples = parsed.plane(c);
        if (p.kind == FlacPrediction::Fixed)
            restoreFixed(samples, blockSize, p.order);
        else if (p.kind == FlacPrediction::Linear && !linearDone)
            restoreLpc(samples, blockSize, p.order, p.coefficients, p.shift);
        if (p.wasted)
            for (unsigned i = 0; i < blockSize; ++i)
                samples[i] = int32_t(uint32_t(samples[i]) << p.wasted);
    }
}

std::size_t FlacFrameDecoder::write(const Parsed &parsed, uint8_t *out) const
{
    const unsigned blockSize = parsed.blockSize;
    int32_t *first = parsed.plane(0), *second = parsed.plane(1);
    switch (parsed.assignment) {
    case 8: // left, side
        for (unsigned i = 0; i < blockSize; ++i)
            second[i] = int32_t(uint32_t(first[i]) - uint32_t(second[i]));
        break;
    case 9: // side, right
        for (unsigned i = 0; i < blockSize; ++i)
            first[i] = int32_t(uint32_t(first[i]) + uint32_t(second[i]));
        break;
    case 10: // mid, side
        for (unsigned i = 0; i < blockSize; ++i) {
            const int32_t side = second[i];
            const int32_t mid = int32_t((uint32_t(first[i]) << 1) | (uint32_t(side) & 1));
            first[i] = int32_t(uint32_t(mid) + uint32_t(side)) >> 1;
            second[i] = int32_t(uint32_t(mid) - uint32_t(side)) >> 1;
        }
        break;
    default:
        break;
    }
    interleave(parsed.planes, blockSize, m_channels, blockSize, m_width, out);
    return std::size_t(blockSize) * sampleBytes();
}

unsigned FlacFrameDecoder::decode(const uint8_t *frame, std::size_t size, uint8_t *out,
                                  std::size_t room)
{
    Parsed parsed;
    if (!parse(frame, size, room, m_planes, &parsed))
        return 0;
    restore(parsed, false);
    write(parsed, out);
    return parsed.blockSize;
}

unsigned FlacFrameDecoder::decodeTwo(const uint8_t *frame, std::size_t size, const uint8_t *next,
                                     std::size_t nextSize, uint8_t *out, std::size_t room)
{
    Parsed first, second;
    if (!parse(frame, size, room, m_planes, &first))
        return 0;
    const std::size_t firstBytes = std::size_t(first.blockSize) * sampleBytes();
    if (!parse(next, nextSize, room - firstBytes, m_nextPlanes, &second))
        return 0;
    // Two stereo frames of one length, each predicted linearly: their four
    // channels at once.
    bool linearDone = false;
    if (m_channels == 2 && first.blockSize == second.blockSize && first.pairable() &&
        second.pairable()) {
        int32_t *const planes[4] = {first.plane(0), first.plane(1), second.plane(0),
                                    second.plane(1)};
        const FlacPrediction *const predictions[4] = {&first.predictions[0], &first.predictions[1],
                                                      &second.predictions[0],
                                                      &second.predictions[1]};
        linearDone = restoreLpcQuad(planes, first.blockSize, predictions);
    }
    restore(first, linearDone);
    restore(second, linearDone);
    write(first, out);
    write(second, out + firstBytes);
    return first.blockSize + second.blockSize;
}

bool FlacFrameDecoder::readSubframe(FlacBitReader &bits, unsigned blockSize, unsigned bitsPerSample,
                                    int32_t *samples, FlacPrediction *prediction)
{
    const uint32_t header = bits.bits(8);
    if (header & 0x80)
        return false;
    const unsigned type = (header >> 1) & 0x3F;
    prediction->kind = FlacPrediction::None;
    prediction->wasted = 0;
    if (header & 1) {
        prediction->wasted = bits.unary(bitsPerSample) + 1;
        if (bits.failed() || prediction->wasted >= bitsPerSample)
            return false;
    }
    const unsigned width = bitsPerSample - prediction->wasted;

    if (type == 0) { // constant
        std::fill(samples, samples + blockSize, bits.signedBits(width));
    } else if (type == 1) { // verbatim
        for (unsigned i = 0; i < blockSize; ++i)
            samples[i] = bits.signedBits(width);
    } else if (type >= 8 && type <= 12) { // fixed
        const unsigned order = type - 8;
        if (order > blockSize)
            return false;
        for (unsigned i = 0; i < order; ++i)
            samples[i] = bits.signedBits(width);
        if (!readResidual(bits, blockSize, order, samples))
            return false;
        prediction->kind = FlacPrediction::Fixed;
        prediction->order = order;
    } else if (type >= 32) { // linear prediction
        const unsigned order = type - 31;
        if (order > blockSize)
            return false;
        for (unsigned i = 0; i < order; ++i)
            samples[i] = bits.signedBits(width);
        const unsigned precision = bits.bits(4) + 1;
        const int shift = bits.signedBits(5);
        if (precision == 16 || shift < 0)
            return false;
        for (unsigned i = 0; i < order; ++i)
            prediction->coefficients[i] = bits.signedBits(precision);
        if (!readResidual(bits, blockSize, order, samples))
            return false;
        prediction->kind = FlacPrediction::Linear;
        prediction->order = order;
        prediction->shift = unsigned(shift);
    } else {
        return false; // reserved
    }
    return !bits.failed();
}

} // namespace tessaline
