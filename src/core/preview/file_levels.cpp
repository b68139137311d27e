// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/file_levels.h"

#include "core/flac/decode/flac_file_pass.h"
#include "core/flac/decode/level_counter.h"
#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/format/flac_tag_block.h"
#include "core/preview/frame_levels.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace tessaline {

namespace {

// The levels of the samples [from, end) of a file (end 0: to the end of
// the audio), `from` a multiple of the peaks' length so that the bins of two
// parts join into those of one pass.
struct Part
{
    quint64 from = 0;
    quint64 end = 0;
    LevelsTally tally;
    std::shared_ptr<const FLAC__StreamMetadata> tags;
    quint64 samples = 0; // decoded from `from` on
    bool opened = false;
    bool seekFailed = false;
    bool damaged = false;
    FLAC__StreamDecoderErrorStatus damage = FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;
};

// What the parts decoded so far, for one progress line.
struct Progress
{
    const std::function<void(double)> *report = nullptr;
    quint64 total = 0;
    std::atomic<quint64> done{0};
    std::atomic<int> reported{-1};

    void add(quint64 samples)
    {
        if (!report || !*report || total == 0)
            return;
        const quint64 now = done.fetch_add(samples) + samples;
        const int percent = int(std::min<quint64>(99, now * 100 / total));
        int last = reported.load();
        while (percent > last)
            if (reported.compare_exchange_weak(last, percent)) {
                (*report)(percent / 100.0);
                break;
            }
    }
};

struct LevelsState
{
    explicit LevelsState(unsigned binSamples) : counter(binSamples) {}

    Part *part = nullptr;
    const std::atomic<bool> *stop = nullptr;
    Progress *progress = nullptr;
    LevelCounter counter;
    bool reachedEnd = false;

    void closed(double energy, quint64 values, double binPeak)
    {
        part->tally.add(energy, values, binPeak);
    }
};

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                     const FLAC__int32 *const buffer[], void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    if (state->stop && state->stop->load(std::memory_order_relaxed))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    Part &part = *state->part;
    unsigned frames = frame->header.blocksize;
    if (part.end > 0)
        frames = unsigned(std::min<quint64>(frames, part.end - part.from - part.samples));
    // Counted as the cutter's scan counts, so that the plan made from it is
    // the cut's to the sample.
    state->counter.add(*frame, buffer, frames, [state](double energy, quint64 values, double peak) {
        state->closed(energy, values, peak);
    });
    part.samples += frames;
    if (state->progress)
        state->progress->add(frames);
    if (part.end > 0 && part.from + part.samples >= part.end) {
        state->reachedEnd = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !state->part->tags)
        state->part->tags.reset(FLAC__metadata_object_clone(block), FLAC__metadata_object_delete);
}

void error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status, void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    state->part->damaged = true;
    state->part->damage = status;
}

void decodePart(const QString &path, Part &part, unsigned binSamples, const std::atomic<bool> *stop,
                Progress *progress)
{
    LevelsState state(binSamples);
    state.part = &part;
    state.stop = stop;
    state.progress = progress;
    // libFLAC's decoder loses its way in some damaged tag blocks and then
    // takes the audio for damage: such a block is passed over by its length,
    // and its tags read as the cut reads them.
    bool tagsFromDecoder = false;
    if (part.from == 0) {
        const FlacTagReading reading = readFlacTags(path);
        QList<FLAC__StreamMetadata *> readable;
        if (reading.damage.isEmpty())
            tagsFromDecoder = true;
        else if (keepReadableTags(reading, readable) && !readable.isEmpty())
            part.tags.reset(readable.constFirst(), FLAC__metadata_object_delete);
    }
    FlacFilePass pass;
    if (pass.open(QFile::encodeName(path), {write, metadata, error, &state}, tagsFromDecoder) !=
        FlacFilePass::Open::Ready)
        return;
    part.opened = true;
    bool going = true;
    if (part.from > 0) {
        // The seek hands over the frame that holds `from`, starting there.
        going = pass.readMetadata() && pass.seek(part.from);
        if (!going && part.samples == 0 && !(stop && stop->load()))
            part.seekFailed = true;
    }
    pass.decodeWhile([&] { return going && !part.damaged && !state.reachedEnd; });
    pass.close();
    state.counter.finish([&state](double energy, quint64 values, double peak) {
        state.closed(energy, values, peak);
    });
    part.tally.finish();
}

} // namespace

void LevelsTally::add(double energy, quint64 values, double binPeak)
{
    energies.appendEnergy(energy, values);
    m_peak = std::max(m_peak, binPeak);
    if (++m_peakBins == FileLevels::PeakBins)
        finish();
}

void LevelsTally::finish()
{
    if (m_peakBins == 0)
        return;
    peaks.push_back(FileLevels::peakCode(m_peak));
    m_peak = 0;
    m_peakBins = 0;
}

qint64 FileLevels::byteSize() const
{
    return qint64(scan.levels.byteSize() + peaks.capacity() * sizeof(quint8));
}

quint8 FileLevels::peakCode(double peak)
{
    if (!(peak > 0))
        return 0;
    return quint8(std::max(1L, std::lround(std::sqrt(std::min(peak, 1.0)) * 255)));
}

float FileLevels::peakOf(quint8 code)
{
    const float root = float(code) / 255.0f;
    return root * root;
}

FileLevels::Level FileLevels::levelOf(quint64 from, quint64 to) const
{
    Level level;
    if (binSamples == 0 || to <= from || info.channels == 0)
        return level;
    const std::size_t firstBin = std::size_t(from / binSamples);
    const std::size_t endBin =
        std::min(scan.levels.size(), std::size_t((to + binSamples - 1) / binSamples));
    if (firstBin >= endBin)
        return level;
    double meanSquare = 0;
    for (std::size_t b = firstBin; b < endBin; ++b)
        meanSquare += scan.levels.meanSquare(b);
    const double rms = std::sqrt(meanSquare / double(endBin - firstBin));
    const std::size_t firstPeak = firstBin / PeakBins;
    const std::size_t endPeak = std::min(peaks.size(), (endBin + PeakBins - 1) / PeakBins);
    quint8 peak = 0;
    for (std::size_t p = firstPeak; p < endPeak; ++p)
        peak = std::max(peak, peaks[p]);
    level.peak = peakOf(peak);
    // Both rounded, the RMS could come out above the peak it never exceeds.
    level.rms = std::min(float(std::min(1.0, rms)), level.peak);
    return level;
}

namespace {

// Room for the levels of `samples` at once, within reason: a header may
// claim more than there is.
void reserveLevels(Part &part, quint64 samples, unsigned binSamples)
{
    const quint64 bins = std::min<quint64>(samples / binSamples + 1, BinLevels::ReserveLimit);
    part.tally.energies.reserve(std::size_t(bins));
    part.tally.peaks.reserve(std::size_t(bins / FileLevels::PeakBins + 1));
}

enum class PartsEnd { Decoded, Stopped, NotOpened };

// Decodes the file with libFLAC into `first`, or into two halves at once
// when `split`: the second joins the first at a whole peak's edge, and the
// first has room for the whole file's levels, so that the second joins it in
// place.
PartsEnd decodeParts(const QString &path, const FlacStreamInfo &info, bool split,
                     unsigned binSamples, const std::atomic<bool> *stop, Progress &shared,
                     Part &first, Part &second)
{
    const quint64 total = info.totalSamples;
    const quint64 grain = quint64(binSamples) * FileLevels::PeakBins;
    reserveLevels(first, total, binSamples);
    if (split) {
        first.end = total / 2 / grain * grain;
        second.from = first.end;
        reserveLevels(second, total - second.from, binSamples);
        std::thread other([&] { decodePart(path, second, binSamples, stop, &shared); });
        decodePart(path, first, binSamples, stop, &shared);
        other.join();
    } else {
        decodePart(path, first, binSamples, stop, &shared);
    }
    if (stop && stop->load())
        return PartsEnd::Stopped;
    if (!first.opened)
        return PartsEnd::NotOpened;
    // A first half that ended early (damage, or a header longer than the
    // audio) or a second half that could not seek: one pass, as the cutter's scan.
    if (split &&
        (first.damaged || first.samples < first.end || !second.opened || second.seekFailed)) {
        first = Part();
        second = Part();
        reserveLevels(first, total, binSamples);
        shared.done = 0;
        decodePart(path, first, binSamples, stop, &shared);
        if (stop && stop->load())
            return PartsEnd::Stopped;
    }
    return PartsEnd::Decoded;
}

// The parts' levels and peaks as the file's, and where decoding met damage.
void joinParts(FileLevels &levels, Part &first, const Part &second)
{
    levels.tags = first.tags;
    levels.scan.levels = std::move(first.tally.energies);
    levels.peaks = std::move(first.tally.peaks);
    levels.scan.samples = first.samples;
    first.tally.energies.clear();
    bool damaged = first.damaged;
    FLAC__StreamDecoderErrorStatus damage = first.damage;
    if (!second.tally.energies.empty() || second.samples > 0) {
        levels.scan.levels.append(second.tally.energies);
        levels.peaks.insert(levels.peaks.end(), second.tally.peaks.begin(),
                            second.tally.peaks.end());
        levels.scan.samples += second.samples;
        damaged = second.damaged;
        damage = second.damage;
    }
    levels.scan.levels.shrink_to_fit();
    levels.peaks.shrink_to_fit();
    if (damaged)
        levels.damaged = QStringLiteral("the audio is damaged after %1 samples (%2)")
                             .arg(levels.scan.samples)
                             .arg(describeDecoderError(damage));
}

FileLevels completed(FileLevels levels, const std::function<void(double)> &progress)
{
    levels.ok = true;
    if (progress)
        progress(1.0);
    return levels;
}

} // namespace

FileLevels computeFileLevels(const QString &path, const std::atomic<bool> *stop,
                             const std::function<void(double)> &progress)
{
    FileLevels levels;
    const FlacHeader header = readFlacHeader(path);
    levels.info = header.info;
    if (!header.info.valid) {
        levels.failure = header.failure;
        return levels;
    }
    levels.binSamples = flacPlanBinSamples(header.info.sampleRate);
    Progress shared;
    shared.report = &progress;
    shared.total = header.info.totalSamples;
    // Two halves decoded at once where the header gives the length and there
    // are two cores.
    const bool split = std::thread::hardware_concurrency() > 1 &&
                       header.info.totalSamples > quint64(header.info.sampleRate) * 60;
    // The quick way first; what it leaves libFLAC decodes whole.
    switch (computeFrameLevels(
        path, header, split ? 2 : 1, stop, [&shared](quint64 samples) { shared.add(samples); },
        &levels)) {
    case FrameLevelsEnd::Done:
        return completed(std::move(levels), progress);
    case FrameLevelsEnd::Stopped:
        levels.stopped = true;
        return levels;
    case FrameLevelsEnd::Left:
        shared.done = 0;
        break;
    }
    Part first, second;
    switch (decodeParts(path, header.info, split, levels.binSamples, stop, shared, first, second)) {
    case PartsEnd::Stopped:
        levels.stopped = true;
        return levels;
    case PartsEnd::NotOpened:
        levels.failure = Failure(FailureKind::Unreadable, QStringLiteral("cannot be opened"));
        return levels;
    case PartsEnd::Decoded:
        break;
    }
    joinParts(levels, first, second);
    return completed(std::move(levels), progress);
}

} // namespace tessaline
