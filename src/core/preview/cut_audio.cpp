// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/cut_audio.h"

#include "core/flac/decode/flac_file_pass.h"

#include <FLAC/stream_decoder.h>
#include <QFile>
#include <cstring>

namespace tessaline {

namespace {

// What the libFLAC callbacks share through their client-data pointer: the clip being filled, how
// many samples per channel it needs in all, the stop flag, and whether decoding met an error or a
// change in channel count.
struct ClipState
{
    PcmClip *clip = nullptr;
    quint64 wanted = 0;
    const std::atomic<bool> *stop = nullptr;
    bool broken = false;
};

FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                     const FLAC__int32 *const buffer[], void *data)
{
    auto *state = static_cast<ClipState *>(data);
    PcmClip &clip = *state->clip;
    if (state->stop && state->stop->load(std::memory_order_relaxed))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned bits = frame->header.bits_per_sample;
    const unsigned channels = frame->header.channels;
    // The first frame fixes the layout: a 24-bit stream gets 4 bytes per sample, a 16-bit one 2.
    if (clip.bytesPerSample == 0) {
        clip.channels = channels;
        clip.bytesPerSample = bits <= 16 ? 2 : 4;
    }
    // A frame with another channel count would break the interleaving, so it ends the decode as
    // damage.
    if (channels != clip.channels) {
        state->broken = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Only as many samples as are still wanted: with wanted 10000, 9000 already held and a
    // 4096-sample block, take is 1000.
    const quint64 take = std::min<quint64>(frame->header.blocksize, state->wanted - clip.frames);
    // The shift moves each value to the top of its container: 24 bits in 4 bytes shift by 8, 12
    // bits in 2 bytes by 4.
    const int shift = int(clip.bytesPerSample * 8) - int(bits);
    const qsizetype at = clip.data.size();
    clip.data.resize(at + qsizetype(take * channels * clip.bytesPerSample));
    char *out = clip.data.data() + at;
    for (quint64 i = 0; i < take; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            if (clip.bytesPerSample == 2) {
                // Multiplying by 1 << shift scales negative samples without left-shifting a
                // negative number.
                const qint16 value = qint16(buffer[c][i] * (1 << shift));
                std::memcpy(out, &value, 2);
                out += 2;
            } else {
                // Shifting the unsigned bit pattern does the same for 4-byte samples.
                const qint32 value = qint32(quint32(buffer[c][i]) << shift);
                std::memcpy(out, &value, 4);
                out += 4;
            }
        }
    }
    clip.frames += take;
    // Aborting as soon as the clip is full keeps libFLAC from decoding past it; the block's
    // surplus samples were already left out.
    return clip.frames >= state->wanted ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                        : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    auto *state = static_cast<ClipState *>(data);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        state->clip->rate = block->data.stream_info.sample_rate;
}

void error(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data)
{
    // Any decoder error marks the clip broken, and decodeClip's loop condition stops at its next
    // check.
    static_cast<ClipState *>(data)->broken = true;
}

} // namespace

PcmClip decodeClip(const QString &path, quint64 at, quint64 before, quint64 after,
                   const std::atomic<bool> *stop)
{
    PcmClip clip;
    ClipState state;
    state.clip = &clip;
    state.stop = stop;
    // The start is clamped at the file's start: at 1000 with before 4000 gives first 0, so wanted
    // is 1000 + after.
    clip.first = at > before ? at - before : 0;
    state.wanted = at + after - clip.first;
    FlacFilePass pass;
    switch (pass.open(QFile::encodeName(path), {write, metadata, error, &state})) {
    case FlacFilePass::Open::OutOfMemory:
        clip.failure = Failure(FailureKind::Unreadable, QStringLiteral("out of memory"));
        return clip;
    case FlacFilePass::Open::NotOpened:
        clip.failure = Failure(FailureKind::Unreadable, QStringLiteral("cannot be opened"));
        return clip;
    case FlacFilePass::Open::Ready:
        break;
    }
    bool ok = pass.readMetadata();
    // The first frame comes from the seek itself, starting at the sample asked.
    if (ok && clip.first > 0)
        ok = pass.seek(clip.first);
    pass.decodeWhile([&] { return ok && !state.broken && clip.frames < state.wanted; });
    pass.close();
    // A read or seek failure is reported only when no sample came out; a clip cut short without an
    // error, as at the file's end, carries no failure, and a broken stream that still filled the
    // clip carries none either.
    if (!ok && clip.frames == 0)
        clip.failure = Failure(FailureKind::Unreadable,
                               QStringLiteral("the audio at %1 cannot be read").arg(clip.first));
    else if (state.broken && clip.frames < state.wanted)
        clip.failure = Failure(
            FailureKind::Damaged,
            QStringLiteral("the audio is damaged near sample %1").arg(clip.first + clip.frames));
    return clip;
}

} // namespace tessaline
