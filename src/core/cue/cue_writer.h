// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file's plan written out as a cue sheet: one TRACK per piece, so that
// a cue sheet player, a CD burner or a cut by the sheet sees the same pieces.

#include "core/base/failure.h"

#include <QString>
#include <vector>

namespace tessaline {

struct CuePieceOut
{
    quint64 start = 0; // sample where the piece starts
    QString title;
};

// The sheet's text. The FILE line names `audioPath` by its file name when
// the sheet lies beside it (`sheetFolder`), else by its full path. A start
// that falls between CD frames (75 a second) is written at the nearest
// frame, with a REM SAMPLE line giving the exact sample.
QString cueSheetText(const QString &audioPath, const QString &sheetFolder, unsigned rate,
                     const std::vector<CuePieceOut> &pieces);

// MM:SS:FF of the CD frame nearest `sample`, and whether it falls on it exactly.
QString cueFrameTime(quint64 sample, unsigned rate, bool *exact = nullptr);

// Writes the sheet to `cuePath` in UTF-8 (complete or not at all). A file
// already there fails as Exists, unless the user said to `replace` it.
Failure writeCueSheet(const QString &cuePath, const QString &audioPath, unsigned rate,
                      const std::vector<CuePieceOut> &pieces, bool replace = false);

} // namespace tessaline
