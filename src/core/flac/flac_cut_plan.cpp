// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a FLAC cut: where each piece starts and what it is called,
// known before the first piece is written.

#include "core/flac/copy/flac_sample_count.h"
#include "core/flac/decode/flac_scan.h"
#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_header.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_timing.h"

#include <algorithm>

namespace tessaline {

namespace {

// Levels are kept per 5 ms; ten of them make the 50 ms over which a pause is
// told from a word.
constexpr unsigned BinsPerSecond = 200;
constexpr unsigned WindowBins = 10;

QString lengthText(quint64 samples, unsigned rate)
{
    return formatSeconds(qint64(samples / rate)) + QStringLiteral(" (") + QString::number(samples) +
           QStringLiteral(" samples)");
}

} // namespace

QString headerClaimNote(quint64 claimed, quint64 held, unsigned rate)
{
    if (claimed == 0 || claimed == held || rate == 0)
        return QString();
    return QStringLiteral("its header claims ") + lengthText(claimed, rate) +
           QStringLiteral(" of audio, its frames hold ") + lengthText(held, rate) +
           QStringLiteral("; the pieces follow the frames");
}

namespace {

// `given`: a scan of the whole file with levels per flacPlanBinSamples(), in
// place of one made here.
FlacCutPlan planFrom(const FlacCutRequest &request, const FlacHeader &header, const FlacScan *given,
                     const std::atomic<bool> *stop)
{
    FlacCutPlan result;
    result.info = header.info;
    const FlacPlanOptions &options = request.options;
    if (options.parts <= 0 && request.intervalSeconds <= 0) {
        result.failure =
            Failure(FailureKind::Refused, QStringLiteral("the interval is not a positive time"));
        return result;
    }
    const unsigned rate = header.info.sampleRate;
    const quint64 interval = quint64(std::max<qint64>(request.intervalSeconds, 0)) * rate;
    result.samples = header.info.totalSamples;
    if (!options.plansWholeFile()) {
        result.plan = PiecePlan::every(interval);
        return result;
    }

    // A plan of the whole file needs its length: the frames say it, the
    // header only claims it.
    const unsigned bin = options.snapSeconds > 0 ? flacPlanBinSamples(rate) : 0;
    BinLevels scanned;
    const BinLevels *levels = &scanned;
    if (given) {
        if (!given->ok) {
            result.failure = Failure(FailureKind::Damaged, given->error);
            return result;
        }
        result.samples = given->samples;
        levels = &given->levels;
    } else if (bin > 0) {
        FlacScan scan = scanFlac(request.inputPath, bin, stop);
        if (scan.stopped) {
            result.stopped = true;
            return result;
        }
        if (!scan.ok) {
            result.failure = Failure(FailureKind::Damaged, scan.error);
            return result;
        }
        result.samples = scan.samples;
        scanned = std::move(scan.levels);
    } else {
        const FlacSampleCount count = countFlacSamples(request.inputPath, header, stop);
        if (count.failure.kind == FailureKind::Stopped) {
            result.stopped = true;
            return result;
        }
        if (count.failure && count.samples == 0) {
            result.failure = count.failure;
            return result;
        }
        result.samples = count.samples;
        result.damage = count.failure;
    }
    result.counted = true;
    result.headerNote = headerClaimNote(header.info.totalSamples, result.samples, rate);
    if (result.samples == 0) {
        result.failure = Failure(FailureKind::Refused, QStringLiteral("it holds no audio"));
        return result;
    }
    const PlanSettings settings{interval, options.parts,
                                quint64(std::max<qint64>(options.minLastSeconds, 0)) * rate};
    std::vector<quint64> starts = planStarts(settings, result.samples);
    if (starts.empty()) {
        result.failure =
            Failure(FailureKind::Refused,
                    QStringLiteral("it holds %1 samples, fewer than the %2 pieces asked for")
                        .arg(result.samples)
                        .arg(options.parts));
        return result;
    }
    if (bin > 0)
        starts = snapStarts(starts, result.samples, quint64(options.snapSeconds) * rate, *levels,
                            bin, WindowBins);
    result.plan = PiecePlan::fromStarts(starts);
    // The damage ends the audio: the last piece is whole when all before it is in.
    if (result.damage)
        result.plan.endAt(result.samples);

    if (options.namePattern.isEmpty()) {
        for (std::size_t k = 0; k < starts.size(); ++k)
            result.paths.push_back(request.piecePath(qint64(k) + 1));
        return result;
    }
    std::vector<qint64> seconds;
    for (const quint64 start : starts)
        seconds.push_back(qint64(start / rate));
    const NamePattern pattern(options.namePattern);
    const NamePattern::Names names = pattern.allNames(request.inputPath, seconds);
    if (!names.error.isEmpty()) {
        result.failure = Failure(FailureKind::Naming, names.error);
        return result;
    }
    for (const QString &name : names.names)
        result.paths.push_back(normalizedPath(options.outputFolder + u'/' + name));
    return result;
}

} // namespace

unsigned flacPlanBinSamples(unsigned sampleRate)
{
    return std::max(sampleRate / BinsPerSecond, 1u);
}

qint64 announcedPieceCount(const QString &path, qint64 intervalSeconds, qint64 parts)
{
    if (parts > 0)
        return parts;
    const FlacStreamInfo info = readFlacStreamInfo(path);
    const quint64 length = quint64(std::max<qint64>(intervalSeconds, 0)) * info.sampleRate;
    return info.valid && length > 0 ? qint64((info.totalSamples + length - 1) / length) : 0;
}

FlacCutPlan planFlacCut(const FlacCutRequest &request, const std::atomic<bool> *stop)
{
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid) {
        FlacCutPlan result;
        result.info = header.info;
        result.failure = Failure(FailureKind::Unreadable, header.error);
        return result;
    }
    return planFrom(request, header, nullptr, stop);
}

FlacCutPlan planFlacCut(const FlacCutRequest &request, const FlacStreamInfo &info,
                        const FlacScan &scan)
{
    FlacHeader header;
    header.info = info;
    return planFrom(request, header, &scan, nullptr);
}

} // namespace tessaline
