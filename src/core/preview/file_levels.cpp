// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/file_levels.h"

#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_header.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaline {

namespace {

struct LevelsState
{
    FileLevels *levels = nullptr;
    const std::atomic<bool> *stop = nullptr;
    double binEnergy = 0;
    unsigned inBin = 0;
    quint64 peak = 0; // magnitude in the stream's own scale
    unsigned peakBins = 0;
    unsigned bitsPerSample = 0;
    bool damaged = false;
    FLAC__StreamDecoderErrorStatus damage = FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;

    void closePeak()
    {
        const unsigned bits = bitsPerSample ? bitsPerSample : 16;
        const double full = double(quint64(1) << (bits - 1));
        levels->peaks.push_back(quint16(std::lround(std::min(1.0, double(peak) / full) * 65535)));
        peak = 0;
        peakBins = 0;
    }
};

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                     const FLAC__int32 *const buffer[], void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    if (state->stop && state->stop->load(std::memory_order_relaxed))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    FileLevels &levels = *state->levels;
    const unsigned frames = frame->header.blocksize;
    const unsigned channels = frame->header.channels;
    state->bitsPerSample = frame->header.bits_per_sample;
    // The energy in the order and precision of the cutter's scan, so that
    // the plan made from it is the cut's to the sample.
    const double scale = 1.0 / double(1u << (frame->header.bits_per_sample - 1));
    for (unsigned i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            const FLAC__int32 sample = buffer[c][i];
            const double x = sample * scale;
            state->binEnergy += x * x;
            const quint64 magnitude = quint64(std::llabs(qint64(sample)));
            state->peak = std::max(state->peak, magnitude);
        }
        if (++state->inBin == levels.binSamples) {
            levels.scan.levels.push_back(float(state->binEnergy));
            state->binEnergy = 0;
            state->inBin = 0;
            if (++state->peakBins == FileLevels::PeakBins)
                state->closePeak();
        }
    }
    levels.scan.samples += frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !state->levels->tags)
        state->levels->tags.reset(FLAC__metadata_object_clone(block), FLAC__metadata_object_delete);
}

void error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status, void *data)
{
    auto *state = static_cast<LevelsState *>(data);
    state->damaged = true;
    state->damage = status;
}

} // namespace

qint64 FileLevels::byteSize() const
{
    return qint64(scan.levels.capacity() * sizeof(float) + peaks.capacity() * sizeof(quint16));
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
    double energy = 0;
    for (std::size_t b = firstBin; b < endBin; ++b)
        energy += scan.levels[b];
    const double count = double(endBin - firstBin) * binSamples * info.channels;
    level.rms = float(std::min(1.0, std::sqrt(energy / count)));
    const std::size_t firstPeak = firstBin / PeakBins;
    const std::size_t endPeak = std::min(peaks.size(), (endBin + PeakBins - 1) / PeakBins);
    quint16 peak = 0;
    for (std::size_t p = firstPeak; p < endPeak; ++p)
        peak = std::max(peak, peaks[p]);
    level.peak = float(peak) / 65535.0f;
    return level;
}

FileLevels computeFileLevels(const QString &path, const std::atomic<bool> *stop,
                             const std::function<void(double)> &progress)
{
    FileLevels levels;
    const FlacHeader header = readFlacHeader(path);
    levels.info = header.info;
    if (!header.info.valid) {
        levels.error = header.error;
        return levels;
    }
    levels.binSamples = flacPlanBinSamples(header.info.sampleRate);
    const qint64 fileSize = QFileInfo(path).size();
    // Reserved from the header's length so that a long file grows no copies.
    const quint64 expected = header.info.totalSamples / levels.binSamples + 1;
    if (expected < (quint64(1) << 28)) {
        levels.scan.levels.reserve(std::size_t(expected));
        levels.peaks.reserve(std::size_t(expected / FileLevels::PeakBins + 1));
    }

    LevelsState state;
    state.levels = &levels;
    state.stop = stop;
    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    if (!decoder) {
        levels.error = QStringLiteral("out of memory");
        return levels;
    }
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), write,
                                       metadata, error,
                                       &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        levels.error = QStringLiteral("cannot be opened");
        FLAC__stream_decoder_delete(decoder);
        return levels;
    }
    int reported = -1;
    while (!state.damaged) {
        if (!FLAC__stream_decoder_process_single(decoder))
            break;
        const FLAC__StreamDecoderState s = FLAC__stream_decoder_get_state(decoder);
        if (s == FLAC__STREAM_DECODER_END_OF_STREAM || s == FLAC__STREAM_DECODER_ABORTED)
            break;
        FLAC__uint64 position = 0;
        if (progress && fileSize > 0 &&
            FLAC__stream_decoder_get_decode_position(decoder, &position)) {
            const int percent =
                int(std::min<FLAC__uint64>(100, position * 100 / quint64(fileSize)));
            if (percent != reported) {
                reported = percent;
                progress(percent / 100.0);
            }
        }
    }
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    if (stop && stop->load()) {
        levels.stopped = true;
        return levels;
    }
    if (state.inBin > 0) {
        levels.scan.levels.push_back(float(state.binEnergy));
        ++state.peakBins;
    }
    if (state.peakBins > 0)
        state.closePeak();
    if (state.damaged)
        levels.damaged =
            QStringLiteral("the audio is damaged after %1 samples (%2)")
                .arg(levels.scan.samples)
                .arg(QString::fromLatin1(FLAC__StreamDecoderErrorStatusString[state.damage]));
    levels.scan.ok = true;
    levels.ok = true;
    if (progress)
        progress(1.0);
    return levels;
}

} // namespace tessaline
