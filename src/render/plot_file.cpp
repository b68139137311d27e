// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/plot_file.h"

#include "core/flac/flac_cutter.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/timing/split_timing.h"
#include "render/waveform_painter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tessaline {

Failure writePlotFile(const QString &input, qint64 intervalSeconds, const FlacPlanOptions &options,
                      const QString &outputFolder, const QString &png, const QSize &size)
{
    // Paths are compared in canonical form, so a link or another spelling of the input is caught;
    // the exists() test comes first because a missing file's canonical path is empty and could
    // match another empty one.
    const QFileInfo target(png);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(input).canonicalFilePath())
        return Failure(FailureKind::Protected,
                       QStringLiteral("the picture %1 would replace the file it draws").arg(png));
    // The whole file's levels are read before any plan is made, so an unreadable input fails here
    // and no picture is written.
    const FileLevels levels = computeFileLevels(input, nullptr, {});
    if (!levels.ok)
        return levels.failure;
    // Only the plan's copy gets the output folder; the piece count is taken from the options as
    // passed.
    FlacPlanOptions planned = options;
    planned.outputFolder = outputFolder;
    const qint64 count = announcedPieceCount(input, intervalSeconds, options);
    const CutPreview preview =
        planCutPreview(levels, input, intervalSeconds, planned, [&](qint64 number) {
            return normalizedPath(outputFolder + u'/' +
                                  fileNamePart(defaultPieceName(input, number, count)));
        });
    if (preview.failure)
        return preview.failure;
    const QImage image = plotImage(levels, preview, size);
    QSaveFile file(png);
    // Once open or save fails, commit() is never reached; errorString() then gives the file's own
    // reason.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return Failure(
            FailureKind::Writing,
            QStringLiteral("the picture %1 cannot be written: %2").arg(png, file.errorString()));
    return Failure();
}

} // namespace tessaline
