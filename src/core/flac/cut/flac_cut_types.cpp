// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/cut/flac_cut_types.h"

#include <algorithm>

namespace tessaline {

// A piece counts as written when its failure tests false; with three pieces of which one failed,
// this gives 2.
int FlacCutResult::piecesWritten() const
{
    return int(
        std::count_if(pieces.cbegin(), pieces.cend(), [](const Piece &p) { return !p.failure; }));
}

// Every piece that was not written is counted as failed.
int FlacCutResult::piecesFailed() const
{
    return int(pieces.size()) - piecesWritten();
}

} // namespace tessaline
