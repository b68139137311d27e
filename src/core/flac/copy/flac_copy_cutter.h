// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"

#include <atomic>

namespace tessaline {

struct FlacHeader;

// Cuts a FLAC file into pieces made of its own frames: one sequential read
// finds the frames by their headers and CRCs and hands each whole frame to its
// piece as it is stored, with a new header; the samples of a frame cut in two
// go to the pieces on either side, which encode them again. With MD5s the
// frames are also decoded on worker threads for each piece's MD5 and the
// check of the input's.
FlacCutResult cutFlacByCopy(const FlacCutRequest &request, const FlacCutPlan &planned,
                            const FlacHeader &header, FlacCutObserver *observer,
                            const std::atomic<bool> *stop);

} // namespace tessaline
