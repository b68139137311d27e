// SPDX-License-Identifier: GPL-3.0-or-later
// Built on x86-64 only; called only where the processor runs x86-64-v3 code
// (eight samples a step in its 256-bit registers).
#include "core/flac/decode/level_sums_body.h"

#if defined(__x86_64__)
namespace tessaline {

__attribute__((target("arch=x86-64-v3"))) LevelSums sumLevelsV3(const uint8_t *bytes,
                                                                unsigned width, std::size_t count)
{
    return levelSumsOf(bytes, width, count);
}

__attribute__((target("arch=x86-64-v3"))) LevelSums
sumPlaneLevelsV3(const int32_t *samples, unsigned bitsPerSample, std::size_t count)
{
    return planeSumsOf(samples, bitsPerSample, count);
}

} // namespace tessaline
#endif
