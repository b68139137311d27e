// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
            *to = unfold(value);
            return true;
        };
        for (int32_t *to = out; to != end;) {
            // Topped up to 56..63 bits for every two codes, which nearly
            // always fit: a branch on the count would often be mispredicted.
            // The load's address is known well ahead, so it does not hold
            // the codes up.
            if (m_end - p >= 8)
                topUp(cache, count, p);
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
    // Eight bytes at `p` fill the cache to 56..63 bits, `p` moving on by the
    // whole bytes taken in (the rest is read again next time).
    static void topUp(uint64_t &cache, unsigned &count, const uint8_t *&p)
    {
        cache |= loadBigEndian(p) >> count;
        p += (63 - count) >> 3;
        count |= 56;
    }

    // The frame's bits are stored most significant first: a big-endian word.
    static uint64_t loadBigEndian(const uint8_t *p)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return word;
#else
        return __builtin_bswap64(word);
#endif
    }

    // A Rice value's sign is its lowest bit.
    static int32_t unfold(uint32_t value)
    {
        return int32_t(value >> 1) ^ -int32_t(value & 1);
    }

    // One Rice code read bit by bit where it need be.
    __attribute__((noinline)) int32_t slowRice(unsigned parameter)
    {
        const uint32_t high = unary(~uint32_t(0) >> parameter);
        const uint32_t low = parameter ? bits(parameter) : 0;
        const uint32_t value = (high << parameter) | low;
        return unfold(value);
    }

    void refill()
    {
        if (m_end - m_p >= 8) {
            topUp(m_cache, m_count, m_p);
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

} // namespace tessaline
