// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

// The audio around a cut, decoded for listening.

#include <QByteArray>
#include <QString>
#include <atomic>

namespace tessaline {

struct PcmClip
{
    Failure failure;
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bytesPerSample = 0; // 2 (16 bits and fewer) or 4 (more)
    quint64 first = 0;           // the clip's first sample in the file
    quint64 frames = 0;          // samples per channel
    // Interleaved signed samples in the machine's byte order, each moved to
    // the top of its 16 or 32 bits, so that a sink plays them at their level.
    QByteArray data;
};

// Decodes the samples [at - before, at + after) of `path`, cut short at the
// file's start and end.
PcmClip decodeClip(const QString &path, quint64 at, quint64 before, quint64 after,
                   const std::atomic<bool> *stop = nullptr);

} // namespace tessaline
