// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessaline {

// MD5 digests of one stream of bytes: of the part since the last takePart(),
// and optionally of the whole stream. Both run in one pass whose 64-byte
// blocks are compressed side by side, so that the processor overlaps the two
// chains of dependent steps: MD5 is bound by their latency, and two digests
// cost little more than one (1.1 times one alone, against 2 for two passes,
// on the machine measured).
class Md5Pair
{
public:
    using Digest = std::array<uint8_t, 16>;

    explicit Md5Pair(bool whole);

    void addData(const uint8_t *data, std::size_t size);
    // The digest of the bytes added since the last call (or the start); the
    // next part starts empty.
    Digest takePart();
    // The digest of every byte added; only when made with `whole`.
    Digest whole() const;
    bool hasWhole() const { return m_hasWhole; }

    struct State
    {
        uint32_t h[4];
        uint64_t length = 0; // bytes added
        uint8_t pending[64];
    };

private:
    State m_part;
    State m_whole;
    bool m_hasWhole;
};

} // namespace tessaline
