// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a FLAC cut: where each piece starts and what it is called,
// known before the first piece is written.

#include "core/cue/cue_source.h"
#include "core/cue/cue_tracks.h"
#include "core/flac/copy/flac_sample_count.h"
#include "core/flac/decode/flac_scan.h"
#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_header.h"
#include "core/timing/cut_times.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_timing.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// Levels are kept per 5 ms; ten of them make the 50 ms over which a pause is
// told from a word.
constexpr unsigned BinsPerSecond = 200;
constexpr unsigned WindowBins = 10;

// Whole seconds, truncated, then the exact count: 100000 samples at 44100 Hz give 2 s and 100000
// samples.
QString lengthText(quint64 samples, unsigned rate)
{
    return formatSeconds(qint64(samples / rate)) + QStringLiteral(" (") + QString::number(samples) +
           QStringLiteral(" samples)");
}

} // namespace

QString headerClaimNote(quint64 claimed, quint64 held, unsigned rate)
{
    // No note when the header claims nothing, when it agrees with the frames, or when there is no
    // rate to turn samples into time.
    if (claimed == 0 || claimed == held || rate == 0)
        return QString();
    return QStringLiteral("its header claims ") + lengthText(claimed, rate) +
           QStringLiteral(" of audio, its frames hold ") + lengthText(held, rate) +
           QStringLiteral("; the pieces follow the frames");
}

namespace {

// ---- The length: how much audio the frames hold, and its levels where the
// plan needs them.

struct Measure
{
    bool stopped = false;
    Failure failure; // nothing to plan by
    quint64 samples = 0;
    Failure damage; // the frames end in damage after `samples`
    // Points into the caller's scan, which must outlive the measure; when set, it is read in place
    // of `scanned`.
    const BinLevels *given = nullptr;
    BinLevels scanned;
    const BinLevels &levels() const { return given ? *given : scanned; }
};

// `given`: a scan of the whole file with levels per flacPlanBinSamples(), in
// place of one made here.
Measure measureLength(const FlacCutRequest &request, const FlacHeader &header,
                      const FlacScan *given, const std::atomic<bool> *stop)
{
    Measure measure;
    // A given scan brings its own length and levels. Neither it nor a scan made here ever sets
    // `damage`.
    if (given) {
        measure.failure = given->failure;
        measure.samples = given->samples;
        measure.given = &given->levels;
    } else if (request.options.needsLevels()) {
        FlacScan scan =
            scanFlac(request.inputPath, flacPlanBinSamples(header.info.sampleRate), stop);
        measure.stopped = scan.stopped;
        measure.failure = scan.failure;
        measure.samples = scan.samples;
        measure.scanned = std::move(scan.levels);
    } else {
        // Without levels to plan by, only the samples are counted.
        const FlacSampleCount count = countFlacSamples(request.inputPath, header, stop);
        measure.stopped = count.failure.kind == FailureKind::Stopped;
        // A count that failed after finding some audio is not a failure: its samples are planned
        // and the fault is kept as `damage`. A stop is not a failure either.
        if (count.failure && count.samples == 0 && !measure.stopped)
            measure.failure = count.failure;
        measure.samples = count.samples;
        measure.damage = count.failure;
    }
    return measure;
}

// ---- The starts, by the plan's kind.

Result<std::vector<quint64>> equalStarts(const FlacCutRequest &request, unsigned rate,
                                         quint64 samples)
{
    const FlacPlanOptions &options = request.options;
    // Negative seconds count as zero, and seconds become samples at the stream's rate.
    const PlanSettings settings{quint64(std::max<qint64>(request.intervalSeconds, 0)) * rate,
                                options.parts,
                                quint64(std::max<qint64>(options.minLastSeconds, 0)) * rate};
    std::vector<quint64> starts = planStarts(settings, samples);
    // planStarts gives no starts when its settings cannot be met, and then the whole plan is
    // refused.
    if (starts.empty())
        return Failure(FailureKind::Refused,
                       QStringLiteral("it holds %1 samples, fewer than the %2 pieces asked for")
                           .arg(samples)
                           .arg(options.parts));
    return starts;
}

qint64 nsAtSample(quint64 sample, unsigned rate)
{
    // Whole seconds and the remainder are scaled apart so that sample times 1e9 cannot overflow.
    // Example: 66150 at 44100 Hz is 1 s plus 22050 * 1e9 / 44100, giving 1.5e9 ns.
    return qint64(sample / rate) * 1000000000 + qint64((sample % rate) * 1000000000 / rate);
}

Result<std::vector<quint64>> timeStarts(const FlacCutRequest &request, unsigned rate,
                                        quint64 samples)
{
    std::vector<quint64> cuts;
    for (const qint64 ns : request.options.cutTimesNs) {
        const quint64 cut = sampleAtNs(ns, rate);
        // One cut at or past the end refuses the whole plan rather than being dropped.
        if (cut >= samples)
            return Failure(FailureKind::Refused,
                           QStringLiteral("the time %1 is not before the end of its audio (%2)")
                               .arg(cutTimeText(ns), cutTimeText(nsAtSample(samples, rate))));
        cuts.push_back(cut);
    }
    return startsAtCuts(std::move(cuts));
}

// Whether each level bin of `measure` stays below the pause's threshold.
std::vector<bool> quietBins(const Measure &measure, double thresholdDb)
{
    const BinLevels &levels = measure.levels();
    std::vector<bool> quiet;
    quiet.reserve(levels.size());
    for (std::size_t bin = 0; bin < levels.size(); ++bin)
        quiet.push_back(levels.dbfs(bin) < thresholdDb);
    return quiet;
}

std::vector<quint64> pauseStartsOf(const FlacCutRequest &request, const FlacStreamInfo &info,
                                   const Measure &measure)
{
    const FlacPlanOptions &options = request.options;
    const unsigned rate = info.sampleRate;
    // The minimum pause and the shortest last piece are turned into samples here; the bins are as
    // wide as flacPlanBinSamples() gives for this rate.
    return pauseStarts(quietBins(measure, options.pause.thresholdDb), flacPlanBinSamples(rate),
                       measure.samples, sampleAtNs(options.pause.minimumNs, rate),
                       quint64(std::max<qint64>(options.minLastSeconds, 0)) * rate);
}

Result<std::vector<quint64>> startsByKind(const FlacCutRequest &request, const FlacStreamInfo &info,
                                          const Measure &measure)
{
    switch (request.options.kind) {
    case FlacPlanKind::AtTimes:
        return timeStarts(request, info.sampleRate, measure.samples);
    case FlacPlanKind::AtPauses:
        return pauseStartsOf(request, info, measure);
    case FlacPlanKind::Equal:
    // Both fall through to equal starts. planWholeFile sends cue tracks to cueStarts, so only
    // Equal reaches this path.
    case FlacPlanKind::CueTracks: // planned by cueStarts()
        break;
    }
    return equalStarts(request, info.sampleRate, measure.samples);
}

// The pieces of the tracks of `cue`: their starts, and their texts and name
// fields in `result` and `names`.
Result<std::vector<quint64>> cueStarts(const FlacCutRequest &request, const FoundCueSheet &cue,
                                       unsigned rate, FlacCutPlan &result,
                                       std::vector<NamePattern::Fields> &names)
{
    // Uses result.samples, which must already hold the counted length. Pregaps go either to their
    // own piece or to the track before.
    const CueTrackPlan tracks = cueTrackPlan(
        cue.sheet, cue.file, rate, result.samples,
        request.options.cue.gapsToOwnTrack ? CuePregap::ToOwnTrack : CuePregap::ToTrackBefore);
    if (tracks.failure)
        return Failure(tracks.failure.kind, tracks.failure.text, FailureSubject::CueSheet,
                       QString());
    std::vector<quint64> starts;
    // Each track appends one start, one text and one set of name fields, which keeps the three
    // lists index-aligned; the name gets the start's whole seconds.
    for (const CuePiece &piece : tracks.pieces) {
        starts.push_back(piece.start);
        FlacCutPlan::PieceText text;
        for (const auto &[name, value] : piece.tags)
            text.tags.append({name, value});
        result.pieceTexts.push_back(text);
        names.push_back(NamePattern::Fields{piece.number, qint64(piece.start / rate), piece.title,
                                            piece.artist});
    }
    return starts;
}

// The titles given by piece, where there is one per piece.
void giveTitles(const FlacPlanOptions &options, std::size_t pieces, FlacCutPlan &result)
{
    // Only cut times with exactly one title per piece give titles; otherwise pieceTexts is left as
    // it was.
    if (options.kind != FlacPlanKind::AtTimes || options.pieceTitles.size() != pieces)
        return;
    // If every title is empty, nothing is added, so pieceTexts stays empty rather than filling
    // with blank entries.
    if (std::none_of(options.pieceTitles.cbegin(), options.pieceTitles.cend(),
                     [](const QString &title) { return !title.isEmpty(); }))
        return;
    for (const QString &title : options.pieceTitles)
        result.pieceTexts.push_back(FlacCutPlan::PieceText{title, {}});
}

// The file names typed for single pieces, in place of the planned ones;
// a name two pieces would share fails the plan.
Failure giveNames(const FlacPlanOptions &options, FlacCutPlan &result)
{
    // Runs after namePieces, so the paths are already planned; an empty typed name keeps the
    // planned path.
    if (options.kind != FlacPlanKind::AtTimes || options.pieceNames.size() != result.paths.size())
        return Failure();
    QSet<QString> seen;
    for (std::size_t k = 0; k < result.paths.size(); ++k) {
        const QString &name = options.pieceNames[k];
        if (!name.isEmpty())
            result.paths[k] = normalizedPath(folderPart(result.paths[k]) + u'/' + name);
        // Checked on the normalized paths, so a typed name equal to another piece's planned name
        // also fails. Example: two pieces both typed a.flac fail at the second.
        if (seen.contains(result.paths[k]))
            return Failure(
                FailureKind::Naming,
                QStringLiteral("two pieces would be named %1").arg(fileNamePart(result.paths[k])));
        seen.insert(result.paths[k]);
    }
    return Failure();
}

// ---- The snap: equal pieces' cuts moved into pauses.

std::vector<quint64> snapped(const FlacCutRequest &request, unsigned rate, const Measure &measure,
                             std::vector<quint64> starts)
{
    const FlacPlanOptions &options = request.options;
    // Only equal pieces with a positive snap distance move; every other plan keeps its starts.
    if (options.kind != FlacPlanKind::Equal || options.snapSeconds <= 0)
        return starts;
    // The snap distance goes in as samples, and the levels as bins of flacPlanBinSamples() width.
    return snapStarts(starts, measure.samples, quint64(options.snapSeconds) * rate,
                      measure.levels(), flacPlanBinSamples(rate), WindowBins);
}

// ---- The names of the pieces.

// `fields`: each piece's number, title and artist where the plan has them
// (a cue sheet's tracks, named after {n:02} - {title} unless a pattern is given).
Failure namePieces(const FlacCutRequest &request, unsigned rate, FlacCutPlan &result,
                   const std::vector<NamePattern::Fields> &fields)
{
    const FlacPlanOptions &options = request.options;
    // Paths are appended, so result.paths must be empty on entry for path k to belong to piece k.
    const std::vector<quint64> &starts = result.plan.starts();
    if (!fields.empty()) {
        // Cue tracks fall back to the track default pattern when none is typed.
        const NamePattern pattern(options.namePattern.isEmpty()
                                      ? QString::fromLatin1(NamePattern::TrackDefault)
                                      : options.namePattern);
        const NamePattern::Names names = pattern.allNames(request.inputPath, fields);
        if (names.failure)
            return names.failure;
        for (const QString &name : names.names)
            result.paths.push_back(normalizedPath(options.outputFolder + u'/' + name));
        return Failure();
    }
    if (options.namePattern.isEmpty()) {
        // With no pattern, pieces take the request's numbered paths, counted from 1.
        for (std::size_t k = 0; k < starts.size(); ++k)
            result.paths.push_back(request.piecePath(qint64(k) + 1));
        return Failure();
    }
    std::vector<qint64> seconds;
    for (const quint64 start : starts)
        seconds.push_back(qint64(start / rate));
    const NamePattern pattern(options.namePattern);
    const NamePattern::Names names = pattern.allNames(request.inputPath, seconds);
    if (names.failure)
        return names.failure;
    for (const QString &name : names.names)
        result.paths.push_back(normalizedPath(options.outputFolder + u'/' + name));
    return Failure();
}

// A plan of the whole file: its length counted from the frames (the header
// only claims it), then the starts by the plan's kind, then the names.
FlacCutPlan planWholeFile(const FlacCutRequest &request, const FlacHeader &header,
                          const FoundCueSheet &cue, const FlacScan *given,
                          const std::atomic<bool> *stop)
{
    FlacCutPlan result;
    result.info = header.info;
    // The header's claim is set first, so a stopped or failed result still carries a length.
    result.samples = header.info.totalSamples;
    const unsigned rate = header.info.sampleRate;
    const Measure measure = measureLength(request, header, given, stop);
    result.stopped = measure.stopped;
    result.failure = measure.failure;
    if (result.stopped || result.failure)
        return result;
    result.samples = measure.samples;
    result.damage = measure.damage;
    result.counted = true;
    result.headerNote = headerClaimNote(header.info.totalSamples, result.samples, rate);
    // A file whose frames hold nothing is refused even when its header claims audio.
    if (result.samples == 0) {
        result.failure = Failure(FailureKind::Refused, QStringLiteral("it holds no audio"));
        return result;
    }

    std::vector<NamePattern::Fields> fields;
    // Only cueStarts fills fields; for every other kind it stays empty, and namePieces then names
    // by number or by start time.
    const Result<std::vector<quint64>> starts = request.options.kind == FlacPlanKind::CueTracks
                                                    ? cueStarts(request, cue, rate, result, fields)
                                                    : startsByKind(request, header.info, measure);
    if (!starts) {
        result.failure = starts.failure();
        return result;
    }
    result.plan = PiecePlan::fromStarts(snapped(request, rate, measure, *starts));
    // The damage ends the audio: the last piece is whole when all before it is in.
    if (result.damage)
        result.plan.endAt(result.samples);

    // Titles come before names, and giveNames runs only when namePieces succeeded.
    giveTitles(request.options, result.plan.starts().size(), result);
    result.failure = namePieces(request, rate, result, fields);
    if (!result.failure)
        result.failure = giveNames(request.options, result);
    return result;
}

FlacCutPlan planFrom(const FlacCutRequest &request, const FlacHeader &header, const FlacScan *given,
                     const std::atomic<bool> *stop)
{
    const FlacPlanOptions &options = request.options;
    FoundCueSheet cue;
    if (options.kind == FlacPlanKind::CueTracks) {
        cue = findCueSheet(request.inputPath, options.cue.sheetPath, options.cue.charset);
        if (!cue.found) {
            // Only where a file has a sheet are its tracks its pieces.
            FlacCutRequest equal = request;
            equal.options.kind = FlacPlanKind::Equal;
            // The copy's kind is Equal, so this recursion happens only once.
            return planFrom(equal, header, given, stop);
        }
    }
    FlacCutPlan result;
    result.info = header.info;
    // A sheet that was found but could not be read fails the plan rather than falling back.
    if (cue.failure) {
        result.failure = cue.failure;
        return result;
    }
    // Equal needs either a part count or a positive interval; without both there is nothing to cut
    // by.
    if (options.kind == FlacPlanKind::Equal && options.parts <= 0 && request.intervalSeconds <= 0) {
        result.failure =
            Failure(FailureKind::Refused, QStringLiteral("the interval is not a positive time"));
        return result;
    }
    if (options.plansWholeFile())
        return planWholeFile(request, header, cue, given, stop);
    // Otherwise the plan cuts at every interval, using the header's claimed length with no
    // counting pass.
    result.samples = header.info.totalSamples;
    result.plan = PiecePlan::every(quint64(std::max<qint64>(request.intervalSeconds, 0)) *
                                   header.info.sampleRate);
    return result;
}

} // namespace

unsigned flacPlanBinSamples(unsigned sampleRate)
{
    // At 44100 Hz a bin is 220 samples; rates below 200 still get one sample per bin.
    return std::max(sampleRate / BinsPerSecond, 1u);
}

qint64 announcedPieceCount(const QString &path, qint64 intervalSeconds,
                           const FlacPlanOptions &options)
{
    switch (options.kind) {
    case FlacPlanKind::AtTimes:
        // n cut times give n + 1 pieces.
        return qint64(options.cutTimesNs.size()) + 1;
    case FlacPlanKind::AtPauses:
    // The number of pauses and tracks is not known before the audio or the sheet is read, so 0
    // means unknown.
    case FlacPlanKind::CueTracks:
        return 0;
    case FlacPlanKind::Equal:
        break;
    }
    if (options.parts > 0)
        return options.parts;
    const FlacStreamInfo info = readFlacStreamInfo(path);
    const quint64 length = quint64(std::max<qint64>(intervalSeconds, 0)) * info.sampleRate;
    // Ceiling of the header's length over the interval. Example: 10,000,000 samples at 44100 Hz
    // every 60 s is 2,646,000 samples per piece, so 4 pieces. An invalid header or a zero interval
    // gives 0.
    return info.valid && length > 0 ? qint64((info.totalSamples + length - 1) / length) : 0;
}

std::vector<QString> cuePiecePathsAhead(const FlacCutRequest &request)
{
    if (request.options.kind != FlacPlanKind::CueTracks)
        return {};
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid)
        return {};
    const FlacPlanOptions &options = request.options;
    const FoundCueSheet cue =
        findCueSheet(request.inputPath, options.cue.sheetPath, options.cue.charset);
    // Any failure to find or read the sheet gives no paths rather than an error.
    if (!cue.found || cue.failure)
        return {};
    // The names do not depend on where the audio ends: the header's length
    // stands in for the frames' count, and a header without one for a length
    // no track lies past.
    FlacCutPlan plan;
    // 2^40 samples is about 288 days at 44100 Hz.
    plan.samples = header.info.totalSamples > 0 ? header.info.totalSamples : quint64(1) << 40;
    std::vector<NamePattern::Fields> fields;
    const unsigned rate = header.info.sampleRate;
    // cueStarts returns a Result and namePieces a Failure; either one failing gives no paths.
    if (!cueStarts(request, cue, rate, plan, fields) || namePieces(request, rate, plan, fields))
        return {};
    return plan.paths;
}

FlacCutPlan planFlacCut(const FlacCutRequest &request, const std::atomic<bool> *stop)
{
    const FlacHeader header = readFlacHeader(request.inputPath);
    if (!header.info.valid) {
        FlacCutPlan result;
        result.info = header.info;
        result.failure = header.failure;
        return result;
    }
    // No scan is given, so planFrom counts or scans the file itself when the plan needs it.
    return planFrom(request, header, nullptr, stop);
}

FlacCutPlan planFlacCut(const FlacCutRequest &request, const FlacStreamInfo &info,
                        const FlacScan &scan)
{
    FlacHeader header;
    header.info = info;
    // Only the stream info is set in the header, and the scan supplies the length and levels. No
    // stop flag is passed because the scan is already done.
    return planFrom(request, header, &scan, nullptr);
}

} // namespace tessaline
