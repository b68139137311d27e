// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/plot_file.h"

#include "core/files/display_text.h"
#include "core/files/partial_file.h"
#include "core/flac/flac_cutter.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/timing/split_timing.h"
#include "render/waveform_painter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace tessaline {

Failure plotPathRefusal(const QString &png)
{
    struct stat status;
    if (::lstat(QFile::encodeName(png).constData(), &status) != 0)
        return Failure();
    return Failure(FailureKind::Exists,
                   oneLine(png) + QStringLiteral(" already exists; --plot never replaces a file, "
                                                 "name a new one for the picture"));
}

Failure writePlotFile(const QString &input, qint64 intervalSeconds, const FlacPlanOptions &options,
                      const QString &outputFolder, const QString &png, const QSize &size,
                      const std::atomic<bool> *stop)
{
    if (const Failure refused = plotPathRefusal(png))
        return refused;
    const FileLevels levels = computeFileLevels(input, stop, {});
    if (!levels.ok)
        return levels.failure;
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return Failure(FailureKind::Writing,
                       QStringLiteral("the picture %1 cannot be drawn").arg(oneLine(png)));
    // Written under a hidden name and named without replacing: a file that
    // took the name meanwhile stays as it is.
    PartialFile file(png);
    if (const Failure created = file.create())
        return created;
    if (!file.writeAll(bytes.constData(), std::size_t(bytes.size())))
        return file.failure("write", errno);
    if (const Failure published = file.publish())
        return published.kind == FailureKind::Exists ? plotPathRefusal(png) : published;
    return Failure();
}

} // namespace tessaline
