// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/timing/bin_levels.h"

#include <QString>
#include <atomic>
#include <vector>

namespace tessaline {

// One quick decode of a FLAC file before it is cut (no MD5 check, nothing
// kept but what is asked for): its length when the header does not give it,
// and the short-term level of its audio for moving cuts into pauses.
struct FlacScan
{
    Failure failure; // the file could not be read (Unreadable)
    bool stopped = false;
    quint64 samples = 0; // per channel
    BinLevels levels;    // level per bin (all channels), when asked for
};

// `binSamples` > 0: the level of every `binSamples` samples goes to levels.
FlacScan scanFlac(const QString &path, unsigned binSamples, const std::atomic<bool> *stop);

} // namespace tessaline
