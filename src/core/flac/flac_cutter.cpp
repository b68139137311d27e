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
    if (planned.failure) {
        result.fileFailure = planned.failure;
        return result;
    }
    if (observer && planned.counted)
        observer->lengthCounted(planned.samples, planned.info.sampleRate);
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid) {
        result.fileFailure = header.failure;
        return result;
    }
    result = request.copyFrames ? cutFlacByCopy(request, planned, header, observer, stop)
                                : cutFlacByReencoding(request, planned, header, observer, stop);
    if (planned.counted)
        result.piecesPlanned = planned.count();
    // Both ways of cutting read to the end of the frames: what they found is
    // weighed against the header's claim (a header claiming more is a file
    // cut short, which the cut's error says).
    if (!result.stopped && !result.fileFailure)
        result.headerNote = headerClaimNote(header.info.totalSamples, result.samplesDecoded,
                                            header.info.sampleRate);
    return result;
}

} // namespace tessaline
