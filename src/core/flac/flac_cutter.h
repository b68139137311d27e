// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cutting a FLAC file in the program: plan the pieces, then cut them by
// encoding the audio again or by copying the input's frames.

#include "core/flac/cut/flac_cut_types.h"
#include "core/flac/decode/flac_scan.h"
#include "core/flac/format/flac_stream_info.h"

#include <atomic>

namespace tessaline {

// The pieces a cut of `request` makes, worked out without writing anything.
// A plan of the whole file reads its frames to count the samples.
FlacCutPlan planFlacCut(const FlacCutRequest &request, const std::atomic<bool> *stop);
// The same plan from a scan of the file already made, with levels per
// flacPlanBinSamples(): nothing is read but the scan, so a plan can follow
// every change of the options at once.
FlacCutPlan planFlacCut(const FlacCutRequest &request, const FlacStreamInfo &info,
                        const FlacScan &scan);
// The pieces a cut of `path` is told to make before any audio is read: the
// parts asked for, the times given and one, or the header's samples over the
// interval (0: unknown, as for pauses). The names of the pieces are padded to it.
qint64 announcedPieceCount(const QString &path, qint64 intervalSeconds,
                           const FlacPlanOptions &options);
// The paths of the pieces of a cut at the tracks of a cue sheet, from the
// sheet and the header alone, before any audio is read. Empty where they are
// not known so: another kind of plan, no sheet, a sheet the plan refuses.
std::vector<QString> cuePiecePathsAhead(const FlacCutRequest &request);
// The samples per level of the scan that moves cuts into pauses.
unsigned flacPlanBinSamples(unsigned sampleRate);

// Cuts one FLAC file into pieces with libFLAC: one sequential decoder (the
// input's MD5 checked as it goes) feeding one encoder per piece on worker
// threads. Runs on the calling thread until the cut ends; returns within about
// 100 ms of `stop` turning true, with every temporary file removed.
FlacCutResult cutFlac(const FlacCutRequest &request, FlacCutObserver *observer,
                      const std::atomic<bool> *stop);

// "its header claims ..., its frames hold ...": empty when the header claims
// nothing (0) or the right length.
QString headerClaimNote(quint64 claimed, quint64 held, unsigned rate);

} // namespace tessaline
