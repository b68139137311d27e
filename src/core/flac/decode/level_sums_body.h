// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The level sums' body, included by the files that build it for each
// processor. Written so that the compiler can take many samples a step.

#include "core/flac/decode/level_counter.h"

#include <cstring>

namespace tessaline {

template <unsigned Width>
__attribute__((always_inline)) inline int32_t levelSample(const uint8_t *at)
{
    if constexpr (Width == 1) {
        return int8_t(at[0]);
    } else if constexpr (Width == 2) {
        int16_t value;
        std::memcpy(&value, at, 2);
        return value;
    } else {
        // The top byte's sign taken down to 32 bits.
        return int32_t((uint32_t(at[0]) << 8) | (uint32_t(at[1]) << 16) |
                       (uint32_t(at[2]) << 24)) >>
               8;
    }
}

template <unsigned Width>
__attribute__((always_inline)) inline LevelSums levelSumsBody(const uint8_t *bytes,
                                                              std::size_t count)
{
    uint64_t squares = 0;
    uint32_t peak = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t sample = levelSample<Width>(bytes + k * Width);
        // Of 16 bits at most a square fits 32 bits, which takes fewer steps.
        if constexpr (Width <= 2)
            squares += uint32_t(sample * sample);
        else
            squares += uint64_t(int64_t(sample) * sample);
        const uint32_t magnitude = uint32_t(sample < 0 ? -sample : sample);
        peak = magnitude > peak ? magnitude : peak;
    }
    return {squares, peak};
}

// A plane of samples; with `Narrow`, each below 65536 in magnitude.
template <bool Narrow>
__attribute__((always_inline)) inline LevelSums planeSumsBody(const int32_t *samples,
                                                              std::size_t count)
{
    uint64_t squares = 0;
    uint32_t peak = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t sample = samples[k];
        if constexpr (Narrow)
            squares += uint32_t(sample) * uint32_t(sample);
        else
            squares += uint64_t(int64_t(sample) * sample);
        const uint32_t magnitude = uint32_t(sample < 0 ? -sample : sample);
        peak = magnitude > peak ? magnitude : peak;
    }
    return {squares, peak};
}

__attribute__((always_inline)) inline LevelSums
planeSumsOf(const int32_t *samples, unsigned bitsPerSample, std::size_t count)
{
    if (bitsPerSample <= 16) {
        // A square is whole in 32 bits while the magnitude is below 65536,
        // which a stream of 16 bits keeps to (checked all the same).
        const LevelSums narrow = planeSumsBody<true>(samples, count);
        if (narrow.peak < 65536)
            return narrow;
    }
    return planeSumsBody<false>(samples, count);
}

__attribute__((always_inline)) inline LevelSums levelSumsOf(const uint8_t *bytes, unsigned width,
                                                            std::size_t count)
{
    switch (width) {
    case 1:
        return levelSumsBody<1>(bytes, count);
    case 2:
        return levelSumsBody<2>(bytes, count);
    default:
        return levelSumsBody<3>(bytes, count);
    }
}

} // namespace tessaline
