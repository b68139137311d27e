// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file's levels read the quick way: the program finds the frames itself
// (both CRCs checked on the way, as the copy cut does) and decodes them with
// its own frame decoder, handing to libFLAC only the runs it leaves.

#include "core/flac/format/flac_header.h"
#include "core/preview/file_levels.h"

#include <QString>
#include <atomic>
#include <functional>

namespace tessaline {

enum class FrameLevelsEnd {
    Done,    // `levels` holds the levels, the samples and the tags
    Stopped, // `stop` was set
    Left,    // not read this way: decode the file with libFLAC
};

// Reads `path` in `stretches` (1 or 2) stretches side by side, the second
// joining the first at a whole peak's edge, and counts its levels exactly as
// the libFLAC decode does (`levels->binSamples` set). Taken only for a file
// read to its end without a fault whose frames hold the samples its header
// announces, with nothing after them but an ID3v1 tag (which the cut leaves
// out too; libFLAC's decode takes it for lost sync): anything else is left
// to libFLAC's decode, the judge of what is wrong and where. `decoded` hears
// the samples counted as they are, from either stretch's thread.
FrameLevelsEnd computeFrameLevels(const QString &path, const FlacHeader &header, unsigned stretches,
                                  const std::atomic<bool> *stop,
                                  const std::function<void(quint64)> &decoded, FileLevels *levels);

} // namespace tessaline
