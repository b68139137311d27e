// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/format/flac_header.h"

#include <QString>
#include <atomic>

namespace tessaline {

// The samples a FLAC stream holds, counted from its frame headers (each
// frame's CRCs checked, nothing decoded but a last frame that bytes follow):
// about as fast as reading the file. The header's total is only a claim.
struct FlacSampleCount
{
    quint64 samples = 0; // per channel, in the whole frames before any failure
    // Why the count ended before the stream did (Damaged: a frame cut short
    // or damaged, the samples before it counted), or could not start.
    Failure failure;
    qint64 junkBytes = 0; // after the last frame, no audio (left out)
};

FlacSampleCount countFlacSamples(const QString &path, const FlacHeader &header,
                                 const std::atomic<bool> *stop);

} // namespace tessaline
