// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces a cut of one file will make, as the preview shows them: the
// cutter's own plan, made from levels already computed.

#include "core/flac/cut/flac_cut_types.h"
#include "core/preview/file_levels.h"
#include "core/run/file_plan.h"

#include <QString>
#include <vector>

namespace tessaline {

struct CutPreview
{
    Failure failure; // the file cannot be cut as asked
    unsigned rate = 0;
    quint64 samples = 0;
    quint64 reach = 0; // samples a cut may move either way (0: cuts stay put)
    struct Piece
    {
        qint64 number = 0;   // 1, 2, ...
        quint64 start = 0;   // where the piece starts, after any move
        quint64 planned = 0; // where it would start without moving
        quint64 length = 0;
        QString path;
        QString title; // the TITLE the piece gets: a cue sheet track's, or numbered
    };
    std::vector<Piece> pieces;
    bool moved(const Piece &piece) const { return piece.start != piece.planned; }
};

// The plan of cutting the file of `levels` at `path` every `intervalSeconds`
// (or as `options` ask), pieces named as `piecePath` or the options' pattern
// say. Reads nothing from the file.
CutPreview planCutPreview(const FileLevels &levels, const QString &path, qint64 intervalSeconds,
                          const FlacPlanOptions &options,
                          const std::function<QString(qint64)> &piecePath);

// The pieces a run cuts the file at `path` into by `plan`, named as the run
// names them in `outputFolder` (empty: beside the file). A plan whose length
// is asked for each file is shown with pieces of five minutes.
CutPreview planFileCuts(const FileLevels &levels, const QString &path, const FilePlan &plan,
                        const QString &outputFolder);

// HH:MM:SS.mmm of a sample position, as the dry run prints times.
QString previewTime(quint64 samples, unsigned rate);

} // namespace tessaline
