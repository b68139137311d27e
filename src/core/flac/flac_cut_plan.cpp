// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a FLAC cut: where each piece starts and what it is called,
// known before the first piece is written.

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

// `given`: a scan of the whole file with levels per flacPlanBinSamples(), in
// place of one made here.
FlacCutPlan planFrom(const FlacCutRequest &request, const FlacStreamInfo &info,
                     const FlacScan *given, const std::atomic<bool> *stop)
{
    FlacCutPlan result;
    result.info = info;
    const FlacPlanOptions &options = request.options;
    if (options.parts <= 0 && request.intervalSeconds <= 0) {
        result.error = QStringLiteral("the interval is not a positive time");
        return result;
    }
    const unsigned rate = info.sampleRate;
    const quint64 interval = quint64(std::max<qint64>(request.intervalSeconds, 0)) * rate;
    result.samples = info.totalSamples;
    if (!options.plansWholeFile()) {
        result.plan = PiecePlan::every(interval);
        return result;
    }

    const unsigned bin = options.snapSeconds > 0 ? flacPlanBinSamples(rate) : 0;
    std::vector<float> scanned;
    const std::vector<float> *levels = &scanned;
    if (given && (result.samples == 0 || bin > 0)) {
        if (!given->ok) {
            result.error = given->error;
            return result;
        }
        result.samples = given->samples;
        levels = &given->levels;
    } else if (result.samples == 0 || bin > 0) {
        FlacScan scan = scanFlac(request.inputPath, bin, stop);
        if (scan.stopped) {
            result.stopped = true;
            return result;
        }
        if (!scan.ok) {
            result.error = scan.error;
            return result;
        }
        result.samples = scan.samples;
        scanned = std::move(scan.levels);
    }
    if (result.samples == 0) {
        result.error = QStringLiteral("it holds no audio");
        return result;
    }
    const PlanSettings settings{interval, options.parts,
                                quint64(std::max<qint64>(options.minLastSeconds, 0)) * rate};
    std::vector<quint64> starts = planStarts(settings, result.samples);
    if (starts.empty()) {
        result.error = QStringLiteral("it holds %1 samples, fewer than the %2 pieces asked for")
                           .arg(result.samples)
                           .arg(options.parts);
        return result;
    }
    if (bin > 0)
        starts = snapStarts(starts, result.samples, quint64(options.snapSeconds) * rate, *levels,
                            bin, WindowBins);
    result.plan = PiecePlan::fromStarts(starts);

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
        result.error = names.error;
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

FlacCutPlan planFlacCut(const FlacCutRequest &request, const std::atomic<bool> *stop)
{
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid) {
        FlacCutPlan result;
        result.info = header.info;
        result.error = header.error;
        return result;
    }
    return planFrom(request, header.info, nullptr, stop);
}

FlacCutPlan planFlacCut(const FlacCutRequest &request, const FlacStreamInfo &info,
                        const FlacScan &scan)
{
    return planFrom(request, info, &scan, nullptr);
}

} // namespace tessaline
