// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"

#include <atomic>

namespace tessaline {

struct FlacHeader;

// Cuts a FLAC file into pieces encoded again with libFLAC: one sequential
// decoder (the input's MD5 checked as it goes) feeds one encoder per piece on
// worker threads.
FlacCutResult cutFlacByReencoding(const FlacCutRequest &request, const FlacCutPlan &planned,
                                  const FlacHeader &header, FlacCutObserver *observer,
                                  const std::atomic<bool> *stop);

} // namespace tessaline
