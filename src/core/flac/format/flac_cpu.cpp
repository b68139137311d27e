// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_cpu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tessaline {

namespace {

bool processorHasVectors()
{
#if defined(__x86_64__)
    // What the vector paths are built for (x86-64-v3), as far as both GCC
    // and Clang can ask; every processor with AVX2 has the rest.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool plainInEnvironment()
{
    const char *value = std::getenv("TESSALINE_PLAIN");
    return value && *value && std::strcmp(value, "0") != 0;
}

std::atomic<bool> forcedPlain{false};

} // namespace

bool flacPlainPaths()
{
    static const bool fromEnvironment = plainInEnvironment();
    return fromEnvironment || forcedPlain.load(std::memory_order_relaxed);
}

bool flacVectorPaths()
{
    static const bool hasVectors = processorHasVectors();
    return hasVectors && !flacPlainPaths();
}

void setFlacPlainPaths(bool plain)
{
    forcedPlain.store(plain, std::memory_order_relaxed);
}

} // namespace tessaline
