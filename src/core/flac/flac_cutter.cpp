// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/flac_cutter.h"

#include "core/flac/copy/flac_copy_cutter.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/reencode/flac_reencode_cutter.h"

namespace tessaline {

FlacCutResult cutFlac(const FlacCutRequest &request, FlacCutObserver *observer,
                      const std::atomic<bool> *stop)
{
    FlacCutResult result;
    const FlacCutPlan planned = planFlacCut(request, stop);
    result.info = planned.info;
    if (planned.stopped) {
        result.stopped = true;
        return result;
    }
    if (!planned.error.isEmpty()) {
        result.fileError = planned.error;
        return result;
    }
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid) {
        result.fileError = header.error;
        return result;
    }
    if (request.copyFrames)
        return cutFlacByCopy(request, planned, header, observer, stop);
    return cutFlacByReencoding(request, planned, header, observer, stop);
}

} // namespace tessaline
