#pragma once

#include "core/flac/flac_cutter.h"

namespace tessaline {

struct FlacHeader;

// Cuts a FLAC file into pieces made of its own frames: one sequential read
// (frame CRCs and the input's MD5 checked) hands each whole frame to its piece
// as it is stored, with a new header, and the samples of a frame cut in two to
// the pieces on either side, which encode them again.
FlacCutResult cutFlacByCopy(const FlacCutRequest &request, const FlacCutPlan &planned,
                            const FlacHeader &header, FlacCutObserver *observer,
                            const std::atomic<bool> *stop);

} // namespace tessaline
