// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/plan_cue.h"

#include "core/run/cut_options.h"
#include "core/timing/split_timing.h"

#include <QFileInfo>

namespace tessaline {

// Gives one track per start of the plan. The title is taken from the piece's title, else its first
// TITLE tag in any letter case, else its path's file name without extension, else left empty.
// pieceTexts and paths may be shorter than starts, hence the bounds checks.
std::vector<CuePieceOut> cuePiecesOf(const FlacCutPlan &plan)
{
    std::vector<CuePieceOut> pieces;
    const std::vector<quint64> &starts = plan.plan.starts();
    for (std::size_t k = 0; k < starts.size(); ++k) {
        CuePieceOut piece{starts[k], QString()};
        if (k < plan.pieceTexts.size()) {
            piece.title = plan.pieceTexts[k].title;
            // Once a title is set the condition fails, so the first TITLE tag wins over later
            // ones.
            for (const auto &field : plan.pieceTexts[k].tags)
                if (piece.title.isEmpty() &&
                    field.first.compare(QLatin1String("TITLE"), Qt::CaseInsensitive) == 0)
                    piece.title = field.second;
        }
        if (piece.title.isEmpty() && k < plan.paths.size())
            piece.title = stripExtension(fileNamePart(plan.paths[k]));
        pieces.push_back(piece);
    }
    return pieces;
}

Failure writePlanCue(const QString &file, qint64 intervalSeconds, const CutOptions &options,
                     const QString &outputFolder, const QString &cuePath)
{
    // The check comes before planning, so an existing sheet is refused without reading the input
    // at all.
    if (QFileInfo::exists(cuePath))
        return Failure(FailureKind::Exists,
                       QStringLiteral("%1 is already there; it is not replaced").arg(cuePath));
    const FlacCutPlan plan = listedPlan(file, intervalSeconds, options, outputFolder);
    if (plan.failure)
        return plan.failure;
    // Track positions are sample starts, so the input's sample rate is passed along with them.
    return writeCueSheet(cuePath, file, plan.info.sampleRate, cuePiecesOf(plan));
}

} // namespace tessaline
