// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/level_sums_body.h"
#include "core/flac/format/flac_cpu.h"

namespace tessaline {

#if defined(__x86_64__)
// The x86-64-v3 builds of the same inline bodies, compiled in a file of their own for that target.
// Each call below checks flacVectorPaths() before it uses them.
LevelSums sumLevelsV3(const uint8_t *bytes, unsigned width, std::size_t count);
LevelSums sumPlaneLevelsV3(const int32_t *samples, unsigned bitsPerSample, std::size_t count);
#endif

LevelSums sumLevels(const uint8_t *bytes, unsigned width, std::size_t count)
{
#if defined(__x86_64__)
    if (flacVectorPaths())
        return sumLevelsV3(bytes, width, count);
#endif
    // Every other case uses the same body built for the base target. The sums are whole numbers,
    // so both paths give identical results.
    return levelSumsOf(bytes, width, count);
}

LevelSums sumPlaneLevels(const int32_t *samples, unsigned bitsPerSample, std::size_t count)
{
#if defined(__x86_64__)
    if (flacVectorPaths())
        return sumPlaneLevelsV3(samples, bitsPerSample, count);
#endif
    return planeSumsOf(samples, bitsPerSample, count);
}

} // namespace tessaline
