// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/format/flac_stream_info.h"

#include <QString>

namespace tessaline {

// Where a FLAC file's STREAMINFO lies, besides what it says.
struct FlacHeader
{
    FlacStreamInfo info;
    qint64 streamInfoOffset = -1; // first byte of the block's 34 data bytes
    Failure failure;              // why the file is not read as FLAC
};

// Reads the header only: "fLaC" at the start or after ID3v2 tags, then STREAMINFO.
FlacHeader readFlacHeader(const QString &path);

} // namespace tessaline
