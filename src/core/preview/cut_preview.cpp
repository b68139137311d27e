// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/cut_preview.h"

#include "core/flac/flac_cutter.h"
#include "core/flac/format/piece_tags.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <memory>

namespace tessaline {

namespace {

// The TITLE a numbered piece gets, made by the function the cutter tags with.
QString numberedTitle(const FileLevels &levels, qint64 number, qint64 count, const QString &path)
{
    // The block is freed with FLAC__metadata_object_delete on every way out, the early return for
    // a null block included.
    std::unique_ptr<FLAC__StreamMetadata, decltype(&FLAC__metadata_object_delete)> block(
        numberedComment(levels.tags.get(), number, count, stripExtension(fileNamePart(path))),
        FLAC__metadata_object_delete);
    if (!block)
        return QString();
    QStringList titles;
    const auto &comment = block->data.vorbis_comment;
    // Every TITLE entry is collected, its name compared through toUpper, and several are joined
    // with " / ": TITLE=A and title=B give "A / B"; entries with no name before '=' are skipped.
    for (FLAC__uint32 i = 0; i < comment.num_comments; ++i) {
        const QByteArray text(reinterpret_cast<const char *>(comment.comments[i].entry),
                              int(comment.comments[i].length));
        const qsizetype equals = text.indexOf('=');
        if (equals > 0 && text.left(equals).toUpper() == "TITLE")
            titles.append(QString::fromUtf8(text.mid(equals + 1)));
    }
    return titles.join(QStringLiteral(" / "));
}

// The TITLE the plan gives a piece (a cue sheet's track), empty when none.
QString planTitle(const FlacCutPlan::PieceText &text)
{
    // The piece's own title wins; otherwise the first TITLE among its tags, matched without regard
    // to case.
    if (!text.title.isEmpty())
        return text.title;
    for (const auto &field : text.tags)
        if (field.first.compare(QLatin1String("TITLE"), Qt::CaseInsensitive) == 0)
            return field.second;
    return QString();
}

FlacCutRequest requestFor(const QString &path, qint64 intervalSeconds,
                          const FlacPlanOptions &options,
                          const std::function<QString(qint64)> &piecePath)
{
    FlacCutRequest request;
    request.inputPath = path;
    request.intervalSeconds = intervalSeconds;
    request.options = options;
    // A fixed list of pieces even where the cut itself would count them as
    // it goes: the same starts, known now.
    request.options.planAhead = true;
    request.piecePath = piecePath;
    return request;
}

} // namespace

CutPreview planCutPreview(const FileLevels &levels, const QString &path, qint64 intervalSeconds,
                          const FlacPlanOptions &options,
                          const std::function<QString(qint64)> &piecePath)
{
    CutPreview preview;
    // Levels that failed to compute give a preview with only their failure; nothing is planned.
    if (!levels.ok) {
        preview.failure = levels.failure;
        return preview;
    }
    const FlacCutRequest request = requestFor(path, intervalSeconds, options, piecePath);
    const FlacCutPlan plan = planFlacCut(request, levels.info, levels.scan);
    // Rate and length are filled in even when the plan fails just below.
    preview.rate = levels.info.sampleRate;
    preview.samples = plan.samples;
    if (plan.failure) {
        preview.failure = plan.failure;
        return preview;
    }
    // Where the cuts would fall unmoved, over the same length of audio.
    std::vector<quint64> planned;
    // Only equal-length plans with a snap window can move cuts; reach is that window in samples,
    // so 2 s at 44100 Hz is 88200.
    if (options.kind == FlacPlanKind::Equal && options.snapSeconds > 0) {
        preview.reach = quint64(options.snapSeconds) * preview.rate;
        FlacCutRequest unmoved = request;
        unmoved.options.snapSeconds = 0;
        FlacStreamInfo info = levels.info;
        info.totalSamples = plan.samples;
        const FlacCutPlan still = planFlacCut(unmoved, info, levels.scan);
        // Unmoved starts are used only when the plan without snapping has as many pieces;
        // otherwise every piece counts as unmoved.
        if (!still.failure && still.count() == plan.count())
            planned = still.plan.starts();
    }
    const qint64 count = plan.count();
    // Piece numbers run from 1 while k indexes the plan from 0.
    for (qint64 k = 0; k < count; ++k) {
        CutPreview::Piece piece;
        piece.number = k + 1;
        piece.start = plan.plan.pieceStart(k);
        // Without unmoved starts, planned equals start and moved() reports false.
        piece.planned = std::size_t(k) < planned.size() ? planned[std::size_t(k)] : piece.start;
        piece.length = plan.plan.length(k, plan.samples);
        // A piece beyond the plan's path list gets an empty path.
        piece.path = std::size_t(k) < plan.paths.size() ? plan.paths[std::size_t(k)] : QString();
        // When the plan says the piece has its own tags, its title comes from them; otherwise,
        // with numbering on, from the cutter's numbered comment; otherwise it stays empty.
        if (plan.hasOwnTags(std::size_t(k), options.number))
            piece.title = planTitle(plan.pieceTexts[std::size_t(k)]);
        else if (options.number)
            piece.title = numberedTitle(levels, piece.number, count, piece.path);
        preview.pieces.push_back(piece);
    }
    return preview;
}

CutPreview planFileCuts(const FileLevels &levels, const QString &path, const FilePlan &plan,
                        const QString &outputFolder)
{
    FlacPlanOptions options = plan.options;
    options.outputFolder = outputFolder;
    // A plan with no fixed interval (0 or less) is previewed at 300 seconds.
    const qint64 interval = plan.intervalSeconds > 0 ? plan.intervalSeconds : 300;
    // The names the run gives: padded to the count it is told before cutting.
    const qint64 count = announcedPieceCount(path, interval, options);
    const QString folder = outputFolder.isEmpty() ? folderPart(path) : outputFolder;
    return planCutPreview(levels, path, interval, options, [path, folder, count](qint64 n) {
        // Each name is the default piece name for number n, padded to count, placed in the chosen
        // folder and normalized.
        return normalizedPath(folder + u'/' + fileNamePart(defaultPieceName(path, n, count)));
    });
}

QString previewTime(quint64 samples, unsigned rate)
{
    // Milliseconds are truncated, not rounded: 66150 samples at 44100 Hz give 1500 ms, shown as
    // formatSeconds(1) followed by ".500"; a rate of 0 shows zero.
    const quint64 millis = rate ? samples * 1000 / rate : 0;
    return formatSeconds(qint64(millis / 1000)) + u'.' +
           QString::number(millis % 1000).rightJustified(3, u'0');
}

} // namespace tessaline
