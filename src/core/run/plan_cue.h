// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/cue/cue_writer.h"
#include "core/flac/cut/flac_cut_types.h"

namespace tessaline {

struct CutOptions;

// The pieces of `plan` as a cue sheet's tracks: each titled as the plan
// titles it, else after its file's name.
std::vector<CuePieceOut> cuePiecesOf(const FlacCutPlan &plan);

// The dry run's plan of `file` written to the cue sheet `cuePath`; an
// existing file there is never replaced (Exists).
Failure writePlanCue(const QString &file, qint64 intervalSeconds, const CutOptions &options,
                     const QString &outputFolder, const QString &cuePath);

} // namespace tessaline
