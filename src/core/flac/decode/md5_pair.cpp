// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/md5_pair.h"

#include "core/flac/format/flac_cpu.h"

#include <algorithm>
#include <cstring>

// MD5 as RFC 1321 gives it. The step table is written once as a macro list
// and expanded twice: for one block, and for two blocks of two digests whose
// steps alternate, which gives the processor two independent chains to run
// at once.

namespace tessaline {

namespace {

// Each STEP gives the round function, the four state words in their roles for that step, the
// message word index k, the added constant t and the rotation s. The list is expanded once with
// MD5_STEP for a single block and once with MD5_STEP_BOTH for two blocks, so both expansions
// always run the same table.
#define MD5_STEPS(STEP)                                                                            \
    STEP(F, a, b, c, d, 0, 0xd76aa478, 7)                                                          \
    STEP(F, d, a, b, c, 1, 0xe8c7b756, 12)                                                         \
    STEP(F, c, d, a, b, 2, 0x242070db, 17)                                                         \
    STEP(F, b, c, d, a, 3, 0xc1bdceee, 22)                                                         \
    STEP(F, a, b, c, d, 4, 0xf57c0faf, 7)                                                          \
    STEP(F, d, a, b, c, 5, 0x4787c62a, 12)                                                         \
    STEP(F, c, d, a, b, 6, 0xa8304613, 17)                                                         \
    STEP(F, b, c, d, a, 7, 0xfd469501, 22)                                                         \
    STEP(F, a, b, c, d, 8, 0x698098d8, 7)                                                          \
    STEP(F, d, a, b, c, 9, 0x8b44f7af, 12)                                                         \
    STEP(F, c, d, a, b, 10, 0xffff5bb1, 17)                                                        \
    STEP(F, b, c, d, a, 11, 0x895cd7be, 22)                                                        \
    STEP(F, a, b, c, d, 12, 0x6b901122, 7)                                                         \
    STEP(F, d, a, b, c, 13, 0xfd987193, 12)                                                        \
    STEP(F, c, d, a, b, 14, 0xa679438e, 17)                                                        \
    STEP(F, b, c, d, a, 15, 0x49b40821, 22)                                                        \
    STEP(G, a, b, c, d, 1, 0xf61e2562, 5)                                                          \
    STEP(G, d, a, b, c, 6, 0xc040b340, 9)                                                          \
    STEP(G, c, d, a, b, 11, 0x265e5a51, 14)                                                        \
    STEP(G, b, c, d, a, 0, 0xe9b6c7aa, 20)                                                         \
    STEP(G, a, b, c, d, 5, 0xd62f105d, 5)                                                          \
    STEP(G, d, a, b, c, 10, 0x02441453, 9)                                                         \
    STEP(G, c, d, a, b, 15, 0xd8a1e681, 14)                                                        \
    STEP(G, b, c, d, a, 4, 0xe7d3fbc8, 20)                                                         \
    STEP(G, a, b, c, d, 9, 0x21e1cde6, 5)                                                          \
    STEP(G, d, a, b, c, 14, 0xc33707d6, 9)                                                         \
    STEP(G, c, d, a, b, 3, 0xf4d50d87, 14)                                                         \
    STEP(G, b, c, d, a, 8, 0x455a14ed, 20)                                                         \
    STEP(G, a, b, c, d, 13, 0xa9e3e905, 5)                                                         \
    STEP(G, d, a, b, c, 2, 0xfcefa3f8, 9)                                                          \
    STEP(G, c, d, a, b, 7, 0x676f02d9, 14)                                                         \
    STEP(G, b, c, d, a, 12, 0x8d2a4c8a, 20)                                                        \
    STEP(H, a, b, c, d, 5, 0xfffa3942, 4)                                                          \
    STEP(H, d, a, b, c, 8, 0x8771f681, 11)                                                         \
    STEP(H, c, d, a, b, 11, 0x6d9d6122, 16)                                                        \
    STEP(H, b, c, d, a, 14, 0xfde5380c, 23)                                                        \
    STEP(H, a, b, c, d, 1, 0xa4beea44, 4)                                                          \
    STEP(H, d, a, b, c, 4, 0x4bdecfa9, 11)                                                         \
    STEP(H, c, d, a, b, 7, 0xf6bb4b60, 16)                                                         \
    STEP(H, b, c, d, a, 10, 0xbebfbc70, 23)                                                        \
    STEP(H, a, b, c, d, 13, 0x289b7ec6, 4)                                                         \
    STEP(H, d, a, b, c, 0, 0xeaa127fa, 11)                                                         \
    STEP(H, c, d, a, b, 3, 0xd4ef3085, 16)                                                         \
    STEP(H, b, c, d, a, 6, 0x04881d05, 23)                                                         \
    STEP(H, a, b, c, d, 9, 0xd9d4d039, 4)                                                          \
    STEP(H, d, a, b, c, 12, 0xe6db99e5, 11)                                                        \
    STEP(H, c, d, a, b, 15, 0x1fa27cf8, 16)                                                        \
    STEP(H, b, c, d, a, 2, 0xc4ac5665, 23)                                                         \
    STEP(I, a, b, c, d, 0, 0xf4292244, 6)                                                          \
    STEP(I, d, a, b, c, 7, 0x432aff97, 10)                                                         \
    STEP(I, c, d, a, b, 14, 0xab9423a7, 15)                                                        \
    STEP(I, b, c, d, a, 5, 0xfc93a039, 21)                                                         \
    STEP(I, a, b, c, d, 12, 0x655b59c3, 6)                                                         \
    STEP(I, d, a, b, c, 3, 0x8f0ccc92, 10)                                                         \
    STEP(I, c, d, a, b, 10, 0xffeff47d, 15)                                                        \
    STEP(I, b, c, d, a, 1, 0x85845dd1, 21)                                                         \
    STEP(I, a, b, c, d, 8, 0x6fa87e4f, 6)                                                          \
    STEP(I, d, a, b, c, 15, 0xfe2ce6e0, 10)                                                        \
    STEP(I, c, d, a, b, 6, 0xa3014314, 15)                                                         \
    STEP(I, b, c, d, a, 13, 0x4e0811a1, 21)                                                        \
    STEP(I, a, b, c, d, 4, 0xf7537e82, 6)                                                          \
    STEP(I, d, a, b, c, 11, 0xbd3af235, 10)                                                        \
    STEP(I, c, d, a, b, 2, 0x2ad7d2bb, 15)                                                         \
    STEP(I, b, c, d, a, 9, 0xeb86d391, 21)

// Takes y where x has a 1 bit and z where x has a 0 bit. If x is 1, z ^ (y ^ z) gives y; if x is
// 0, the result is z. This equals (x & y) | (~x & z) with one operation fewer.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    // (x & z) | (y & ~z), whose two terms share no bit: as a sum, y & ~z can
    // be added before x (the newest word of the state) is known.
    return (x & z) + (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ (y ^ z); // y ^ z before x is known
}
// y ^ (x | ~z), which uses its arguments in the order the step table passes them as b, c, d.
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}
inline uint32_t rotateLeft(uint32_t x, int n)
{
    // Every s in the table lies between 4 and 23, so neither shift reaches 32, which would be
    // undefined for a 32-bit value.
    return (x << n) | (x >> (32 - n));
}

// The 16 little-endian words of a block.
inline void loadWords(const uint8_t *block, uint32_t words[16])
{
    // Byte 4i is the low byte of word i, so the words come out the same whatever the host's byte
    // order.
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                   uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
}

// One step: a becomes b plus the rotated sum of a, message word k, the constant and f of the other
// three words. The table rotates the roles a, d, c, b, so each word is updated every fourth step.
#define MD5_STEP(f, a, b, c, d, k, t, s) a = rotateLeft(a + x[k] + uint32_t(t) + f(b, c, d), s) + b;
// The same step for the second digest. Its words are the same names with 2 appended, and its
// message words are in y. The two lines share no value, so the processor can run both chains at
// once.
#define MD5_STEP_BOTH(f, a, b, c, d, k, t, s)                                                      \
    a = rotateLeft(a + x[k] + uint32_t(t) + f(b, c, d), s) + b;                                    \
    a##2 = rotateLeft(a##2 + y[k] + uint32_t(t) + f(b##2, c##2, d##2), s) + b##2;

// A block's result added to the digest's state.
inline void addTo(uint32_t h[4], uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}

// All 64 steps on one 64-byte block, added into h. `block` must have 64 readable bytes; the
// caller's memory is read in place, not copied.
void compress(uint32_t h[4], const uint8_t *block)
{
    uint32_t x[16];
    loadWords(block, x);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    MD5_STEPS(MD5_STEP)
    addTo(h, a, b, c, d);
}

// Two independent blocks, one per state, with their steps interleaved. Each state ends exactly as
// it would after its own call to compress.
void compressBoth(uint32_t h[4], const uint8_t *block, uint32_t h2[4], const uint8_t *block2)
{
    uint32_t x[16], y[16];
    loadWords(block, x);
    loadWords(block2, y);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    uint32_t a2 = h2[0], b2 = h2[1], c2 = h2[2], d2 = h2[3];
    MD5_STEPS(MD5_STEP_BOTH)
    addTo(h, a, b, c, d);
    addTo(h2, a2, b2, c2, d2);
}

#undef MD5_STEP
#undef MD5_STEP_BOTH
#undef MD5_STEPS

// The standard MD5 starting words. Zeroing length also empties `pending`, because pendingBytes()
// is derived from it.
void reset(Md5Pair::State &state)
{
    state.h[0] = 0x67452301;
    state.h[1] = 0xefcdab89;
    state.h[2] = 0x98badcfe;
    state.h[3] = 0x10325476;
    state.length = 0;
}

std::size_t pendingBytes(const Md5Pair::State &state)
{
    // Each full 64 bytes is compressed as soon as it is complete, so only length % 64 bytes wait
    // in `pending`. For example, 130 bytes added means 2 blocks compressed and 2 bytes held.
    return std::size_t(state.length % 64);
}

// Tops up the state's unfinished block from `data` and compresses it once
// full. Returns the bytes taken; after it, the state's next byte starts a
// block (or `data` is used up).
std::size_t topUp(Md5Pair::State &state, const uint8_t *data, std::size_t size)
{
    const std::size_t held = pendingBytes(state);
    // With no partial block, nothing is taken, and the caller's data already starts on a block
    // boundary.
    if (held == 0)
        return 0;
    // For example, with 60 bytes held and 10 offered, 4 are taken, the block is compressed, and
    // the caller handles the other 6.
    const std::size_t taken = std::min(size, 64 - held);
    std::memcpy(state.pending + held, data, taken);
    state.length += taken;
    // If the block is not full, the data ran out. Its bytes stay pending, and the returned count
    // equals `size`.
    if (held + taken == 64)
        compress(state.h, state.pending);
    return taken;
}

// Compresses the whole blocks of `data` from `at` on and keeps the rest.
void addBlocks(Md5Pair::State &state, const uint8_t *data, std::size_t at, std::size_t size)
{
    // `at` never exceeds `size`, because topUp() returns at most `size`, so `size - at` cannot
    // wrap.
    for (; size - at >= 64; at += 64, state.length += 64)
        compress(state.h, data + at);
    // The tail of fewer than 64 bytes starts `pending` afresh. That is sound because topUp()
    // either completed and compressed the old partial block, or used all the data, in which case
    // nothing is copied here.
    std::memcpy(state.pending, data + at, size - at);
    state.length += size - at;
}

// Takes the state by value, so whole() can finish a copy while the stream carries on. It appends a
// 0x80 byte, then zeros up to 56 mod 64, then the bit length low byte first, so the length ends
// the final block.
Md5Pair::Digest finished(Md5Pair::State state)
{
    const uint64_t bits = state.length * 8;
    static const uint8_t padding[64] = {0x80};
    const std::size_t held = pendingBytes(state);
    // For example, 10 bytes held gives 46 pad bytes, reaching 56. With 60 held the pad is 60
    // bytes, reaching 120 = 64 + 56. Holding 56 gives 64, the most, which is still within
    // `padding`.
    const std::size_t pad = held < 56 ? 56 - held : 120 - held;
    // Padding and length go through the same topUp/addBlocks path as data, so a block they
    // complete is compressed there.
    std::size_t at = topUp(state, padding, pad);
    addBlocks(state, padding, at, pad);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (8 * i));
    at = topUp(state, length, 8);
    addBlocks(state, length, at, 8);
    Md5Pair::Digest digest;
    // The digest is the four state words, each written low byte first.
    for (std::size_t i = 0; i < 16; ++i)
        digest[i] = uint8_t(state.h[i / 4] >> (8 * (i % 4)));
    return digest;
}

} // namespace

Md5Pair::Md5Pair(bool whole) : m_hasWhole(whole)
{
    // Both states start reset even without `whole`, so m_whole is always defined, though it is
    // only fed when m_hasWhole is set.
    reset(m_part);
    reset(m_whole);
}

void Md5Pair::addData(const uint8_t *data, std::size_t size)
{
    // The part digest is topped up first in both paths. `part` is then where its next whole block
    // starts in `data`.
    std::size_t part = topUp(m_part, data, size);
    // The separate path gives the same digests. It is taken when only the part is kept or when
    // flacPlainPaths() is set.
    if (!m_hasWhole || flacPlainPaths()) {
        addBlocks(m_part, data, part, size);
        if (m_hasWhole)
            addBlocks(m_whole, data, topUp(m_whole, data, size), size);
        return;
    }
    // The two digests' blocks start at different offsets once a part has
    // begun inside a block of the whole; each is compressed where it starts.
    std::size_t whole = topUp(m_whole, data, size);
    // Pairs one block of each digest per pass while both have a full block left. For example, if
    // the whole digest held 10 bytes, topUp takes 54; the part's blocks then start at 0 and the
    // whole's at 54.
    for (; size - part >= 64 && size - whole >= 64; part += 64, whole += 64) {
        compressBoth(m_part.h, data + part, m_whole.h, data + whole);
        m_part.length += 64;
        m_whole.length += 64;
    }
    // Either digest may still have one full block after the loop, such as part 64 bytes against
    // whole 10 bytes left of 128. addBlocks compresses that block alone, then keeps the tail.
    addBlocks(m_part, data, part, size);
    addBlocks(m_whole, data, whole, size);
}

Md5Pair::Digest Md5Pair::takePart()
{
    // finished() works on a copy; the reset then starts the next part empty. The whole digest is
    // untouched.
    const Digest digest = finished(m_part);
    reset(m_part);
    return digest;
}

Md5Pair::Digest Md5Pair::whole() const
{
    // Readable mid-stream: the padding goes into a copy, so more data can still be added after
    // this call.
    return finished(m_whole);
}

} // namespace tessaline
