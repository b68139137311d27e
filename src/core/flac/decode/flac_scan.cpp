// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_scan.h"

#include "core/flac/decode/flac_file_pass.h"
#include "core/flac/decode/level_counter.h"

#include <FLAC/stream_decoder.h>
#include <QFile>
#include <algorithm>

namespace tessaline {

namespace {

// Reached by all three of libFLAC's callbacks through the client data pointer: the result being
// filled, the level counter, the stop flag and whether an error was seen.
struct ScanState
{
    // A binSamples of zero means no levels are counted or reserved.
    explicit ScanState(unsigned binSamples) : binSamples(binSamples), counter(binSamples) {}

    FlacScan *scan = nullptr;
    unsigned binSamples = 0;
    LevelCounter counter;
    const std::atomic<bool> *stop = nullptr;
    bool damaged = false;
};

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                     const FLAC__int32 *const buffer[], void *data)
{
    auto *state = static_cast<ScanState *>(data);
    // Checked once per frame with relaxed ordering; aborting stops libFLAC, and scanFlac then
    // reports the scan as stopped.
    if (state->stop && state->stop->load(std::memory_order_relaxed))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned frames = frame->header.blocksize;
    // Levels are counted only when bins were asked for; the counter calls back with the energy and
    // value count of each finished bin, which is appended in order.
    if (state->binSamples) {
        BinLevels &levels = state->scan->levels;
        state->counter.add(*frame, buffer, frames,
                           [&levels](double energy, quint64 values, double) {
                               levels.appendEnergy(energy, values);
                           });
    }
    // Counts samples per channel, whether or not levels are counted.
    state->scan->samples += frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Room for the levels at once where the header gives the length, within
// reason: a header may claim more than there is.
void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    auto *state = static_cast<ScanState *>(data);
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO || state->binSamples == 0)
        return;
    // For example, 44100 samples at 4410 per bin give 10 full bins plus one for a partial last
    // bin; the reservation is then capped at ReserveLimit.
    const quint64 bins = block->data.stream_info.total_samples / state->binSamples + 1;
    state->scan->levels.reserve(std::size_t(std::min<quint64>(bins, BinLevels::ReserveLimit)));
}

// The cut that follows reports damage with the piece and the time; here a
// damaged frame only ends the scan.
void error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data)
{
    // Only sets the flag; the condition passed to decodeWhile() below reads it.
    static_cast<ScanState *>(data)->damaged = true;
}

} // namespace

FlacScan scanFlac(const QString &path, unsigned binSamples, const std::atomic<bool> *stop)
{
    FlacScan scan;
    ScanState state(binSamples);
    state.scan = &scan;
    state.stop = stop;
    FlacFilePass pass;
    // The pass gets the three callbacks, with &state as their client data.
    switch (pass.open(QFile::encodeName(path), {write, metadata, error, &state})) {
    case FlacFilePass::Open::OutOfMemory:
        scan.failure = Failure(FailureKind::Unreadable, QStringLiteral("out of memory"));
        return scan;
    case FlacFilePass::Open::NotOpened:
        scan.failure = Failure(FailureKind::Unreadable, QStringLiteral("cannot be opened"));
        return scan;
    case FlacFilePass::Open::Ready:
        break;
    }
    // Decoding goes on while no error has been reported; the pass is closed before the stop flag
    // is checked.
    pass.decodeWhile([&state] { return !state.damaged; });
    pass.close();
    // A requested stop returns before the counter's last partial bin is flushed.
    if (stop && stop->load()) {
        scan.stopped = true;
        return scan;
    }
    // The counter's last, partial bin is flushed for a scan that finished or ended on damage.
    if (binSamples)
        state.counter.finish([&scan](double energy, quint64 values, double) {
            scan.levels.appendEnergy(energy, values);
        });
    // Gives back any room reserved beyond the bins actually appended.
    scan.levels.shrink_to_fit();
    return scan;
}

} // namespace tessaline
