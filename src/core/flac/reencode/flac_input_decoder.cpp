// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/reencode/flac_input_decoder.h"

#include "core/files/file_ops.h"
#include "core/flac/cut/flac_missing_audio.h"
#include "core/flac/decode/flac_md5_bytes.h"
#include "core/flac/format/flac_block_lengths.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/reencode/pcm_queue.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessaline {

namespace {

// Samples per channel handed to an encoder at a time (four blocks at level 5).
constexpr unsigned ChunkSamples = 16384;
constexpr std::size_t ReadBlockBytes = std::size_t(1) << 20;

} // namespace

FlacInputDecoder::FlacInputDecoder(const FlacHeader &header, const PiecePlan &plan, PcmQueue &queue,
                                   const std::atomic<bool> *stop)
    : m_header(header), m_plan(plan), m_queue(queue), m_stop(stop)
{}

FlacInputDecoder::~FlacInputDecoder()
{
    if (m_decoder)
        FLAC__stream_decoder_delete(m_decoder);
    if (m_fd >= 0)
        ::close(m_fd);
    for (FLAC__StreamMetadata *block : std::as_const(m_copied))
        FLAC__metadata_object_delete(block);
}

bool FlacInputDecoder::stopRequested() const
{
    return m_stop && m_stop->load(std::memory_order_relaxed);
}

Failure FlacInputDecoder::open(const QString &path)
{
    const FlacInputFile input = openFlacInput(path, m_header);
    m_fd = input.fd;
    m_position = input.position;
    m_logicalEnd = input.logicalEnd;
    if (input.failure)
        return input.failure;

    const Failure outOfMemory(FailureKind::Unreadable, QStringLiteral("out of memory"));
    m_tags = readFlacTags(m_fd, input.position, m_logicalEnd);
    m_decoder = FLAC__stream_decoder_new();
    if (!m_decoder)
        return outOfMemory;
    // The input's MD5 is computed here, in one pass with the pieces'.
    FLAC__stream_decoder_set_md5_checking(m_decoder, false);
    FLAC__stream_decoder_set_metadata_respond_all(m_decoder);
    const FLAC__StreamDecoderInitStatus status_ = FLAC__stream_decoder_init_stream(
        m_decoder, readCallback, nullptr, tellCallback, nullptr, eofCallback, writeCallback,
        metadataCallback, errorCallback, this);
    if (status_ != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return Failure(
            FailureKind::Unreadable,
            QStringLiteral("cannot be decoded: %1").arg(describeDecoderInitStatus(status_)));
    if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder) || m_pendingFailure) {
        // A block length that is wrong is said as the copying cut says it.
        QString reason = blockLengthDamage(m_fd, input.position, m_logicalEnd);
        if (reason.isEmpty())
            reason = m_pendingFailure
                         ? m_pendingFailure.text
                         : describeDecoderState(FLAC__stream_decoder_get_state(m_decoder));
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("its metadata cannot be read: %1").arg(reason));
    }
    if (!keepReadableTags(m_tags, m_copied))
        return outOfMemory;
    FLAC__uint64 position = 0;
    if (FLAC__stream_decoder_get_decode_position(m_decoder, &position))
        m_lastFrameEnd = qint64(position);
    return Failure();
}

QList<const FLAC__StreamMetadata *> FlacInputDecoder::copiedBlocks() const
{
    QList<const FLAC__StreamMetadata *> blocks;
    for (const FLAC__StreamMetadata *block : m_copied)
        blocks.append(block);
    return blocks;
}

bool FlacInputDecoder::flushPending()
{
    if (m_pending.length == 0)
        return true;
    return m_queue.push(m_currentPiece, std::exchange(m_pending, PcmChunk()));
}

bool FlacInputDecoder::endCurrentPiece(bool complete)
{
    if (m_currentPiece < 0)
        return true;
    bool handedOn = true;
    if (complete) {
        handedOn = flushPending();
        m_queue.closePiece(m_currentPiece, m_md5.takePart());
    } else {
        m_queue.recycle(std::exchange(m_pending, PcmChunk()));
        m_queue.abortPiece(m_currentPiece);
    }
    m_currentPiece = -1;
    return handedOn;
}

void FlacInputDecoder::failLater(const QString &reason)
{
    if (!m_pendingFailure)
        m_pendingFailure = Failure(FailureKind::Damaged, reason);
}

FlacInputDecoder::Decoding FlacInputDecoder::failAt(const QString &what)
{
    const qint64 piece = m_plan.pieceAt(m_decoded) + 1;
    const qint64 seconds = qint64(m_decoded / m_header.info.sampleRate);
    Decoding failed{
        End::Failed,
        Failure(FailureKind::Damaged, QStringLiteral("decoding failed in piece %1 at %2: %3")
                                          .arg(piece)
                                          .arg(formatSeconds(seconds), what)),
        {}};
    // A piece that got all its samples before the failure is whole: keep it.
    endCurrentPiece(m_currentPiece >= 0 && m_decoded >= m_plan.pieceEnd(m_currentPiece));
    m_queue.finish();
    return failed;
}

FlacInputDecoder::Decoding FlacInputDecoder::decodeAll()
{
    for (;;) {
        if (stopRequested())
            break;
        const bool ok = FLAC__stream_decoder_process_single(m_decoder);
        if (stopRequested())
            break;
        if (m_pendingFailure) {
            // Sync lost within the last frame's reach of the end: the file was cut off.
            if (m_lostSync && m_logicalEnd - m_lastFrameEnd <= m_maxFrameBytes)
                return failAt(QStringLiteral("the file ends in the middle of a frame (cut short)"));
            return failAt(m_pendingFailure.text);
        }
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(m_decoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            break;
        if (!ok)
            return failAt(describeDecoderState(state));
    }
    if (stopRequested()) {
        m_queue.abortAll();
        return Decoding{End::Stopped, {}, {}};
    }
    // Bytes after the last whole frame that did not make one: the file was cut
    // off in the middle of a frame.
    if (!m_pastAnnouncedEnd && m_lastFrameEnd < m_logicalEnd)
        return failAt(QStringLiteral("the file ends in the middle of a frame (cut short)"));
    endCurrentPiece(true);
    m_queue.finish();
    return Decoding{End::Complete, {}, audioShortfall(m_header, m_decoded)};
}

bool FlacInputDecoder::finishAndCheckMd5()
{
    FLAC__stream_decoder_finish(m_decoder);
    FLAC__stream_decoder_delete(m_decoder);
    m_decoder = nullptr;
    return m_md5.whole() == m_headerMd5;
}

// libFLAC writes silence where a frame's number lies past the end of the
// frame before, from a frame of its own making: not the one it decodes into
// (the first frame written is always a decoded one), all constant zeros, with
// no CRC.
bool FlacInputDecoder::isSilenceForMissingFrame(const FLAC__Frame *frame) const
{
    if (frame == m_decodedFrame || frame->footer.crc != 0)
        return false;
    for (unsigned c = 0; c < frame->header.channels; ++c) {
        const FLAC__Subframe &subframe = frame->subframes[c];
        if (subframe.type != FLAC__SUBFRAME_TYPE_CONSTANT || subframe.data.constant.value != 0)
            return false;
    }
    return true;
}

FLAC__StreamDecoderWriteStatus FlacInputDecoder::takeFrame(const FLAC__Frame *frame,
                                                           const FLAC__int32 *const buffer[])
{
    if (stopRequested() || m_pendingFailure)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // A frame missing: the silence libFLAC writes for it is not the file's
    // audio, and the version Debian ships zeroes the start of the frame after
    // it too. The cut stops at the gap, as the copying cut does.
    if (!m_decodedFrame)
        m_decodedFrame = frame;
    if (isSilenceForMissingFrame(frame)) {
        m_gap = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    if (!isNextAudio(*frame) ||
        !queueSamples(buffer, frame->header.channels, frame->header.blocksize))
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    FLAC__uint64 position = 0;
    if (FLAC__stream_decoder_get_decode_position(m_decoder, &position))
        m_lastFrameEnd = qint64(position);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Whether a decoded frame carries the stream's next audio: not after a gap,
// nor after the sync was lost past the header's length, and in the stream's
// format. Else why not waits for the decoder to return.
bool FlacInputDecoder::isNextAudio(const FLAC__Frame &frame)
{
    const quint64 number = frame.header.number.sample_number;
    if (m_gap) {
        failLater(missingAudioText(number > m_decodedEnd ? number - m_decodedEnd : 0,
                                   m_header.info.sampleRate));
        return false;
    }
    m_decodedEnd = number + frame.header.blocksize;
    if (m_pastAnnouncedEnd) {
        // Audio after the lost sync: the sync was lost on damaged data, not on junk.
        failLater(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
        return false;
    }
    if (frame.header.channels != m_header.info.channels ||
        frame.header.bits_per_sample != m_header.info.bitsPerSample) {
        failLater(QStringLiteral("a frame's format differs from the stream's"));
        return false;
    }
    return true;
}

// Frames are gathered into chunks of a few blocks: fewer hand-overs between
// the threads, and a chunk never spans two pieces. False when the queue
// takes no more.
bool FlacInputDecoder::queueSamples(const FLAC__int32 *const buffer[], unsigned channels,
                                    unsigned samples)
{
    unsigned done = 0;
    while (done < samples) {
        const qint64 piece = m_plan.pieceAt(m_decoded);
        if (piece != m_currentPiece) {
            if (!endCurrentPiece(true))
                return false;
            m_currentPiece = piece;
        }
        if (m_pending.isEmpty())
            m_pending = m_queue.spare(channels, ChunkSamples);
        const quint64 room = m_plan.pieceEnd(piece) - m_decoded;
        const unsigned count = unsigned(std::min<quint64>(
            {quint64(samples - done), room, quint64(m_pending.capacity - m_pending.length)}));
        hash(buffer, channels, done, count);
        for (unsigned c = 0; c < channels; ++c)
            std::memcpy(m_pending.plane(c) + m_pending.length, buffer[c] + done,
                        count * sizeof(int32_t));
        m_pending.length += count;
        m_decoded += count;
        done += count;
        if (m_pending.length == m_pending.capacity && !flushPending())
            return false;
    }
    return true;
}

// Adds `count` samples from `from` on to the current piece's MD5 and the input's.
void FlacInputDecoder::hash(const FLAC__int32 *const buffer[], unsigned channels, unsigned from,
                            unsigned count)
{
    const unsigned width = (m_header.info.bitsPerSample + 7) / 8;
    const int32_t *planes[FLAC__MAX_CHANNELS] = {};
    for (unsigned c = 0; c < channels && c < FLAC__MAX_CHANNELS; ++c)
        planes[c] = buffer[c] + from;
    const std::size_t bytes = std::size_t(count) * channels * width;
    if (m_md5Bytes.size() < bytes)
        m_md5Bytes.resize(bytes);
    writeMd5Bytes(planes, channels, count, width, m_md5Bytes.data());
    m_md5.addData(m_md5Bytes.data(), bytes);
}

FLAC__StreamDecoderWriteStatus FlacInputDecoder::writeCallback(const FLAC__StreamDecoder *,
                                                               const FLAC__Frame *frame,
                                                               const FLAC__int32 *const buffer[],
                                                               void *data)
{
    return static_cast<FlacInputDecoder *>(data)->takeFrame(frame, buffer);
}

void FlacInputDecoder::metadataCallback(const FLAC__StreamDecoder *,
                                        const FLAC__StreamMetadata *block, void *data)
{
    auto *self = static_cast<FlacInputDecoder *>(data);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const FLAC__StreamMetadata_StreamInfo &info = block->data.stream_info;
        std::memcpy(self->m_headerMd5.data(), info.md5sum, self->m_headerMd5.size());
        self->m_maxFrameBytes = info.max_framesize ? qint64(info.max_framesize)
                                                   : qint64(info.max_blocksize) * info.channels *
                                                             ((info.bits_per_sample + 7) / 8) +
                                                         1024;
    }
    // A damaged picture is left out, and the first one said.
    const Failure kept = keepForEveryPiece(block, self->m_copied);
    if (kept.kind == FailureKind::Damaged && self->m_pictureDamage.isEmpty())
        self->m_pictureDamage = kept.text;
    else if (kept && kept.kind != FailureKind::Damaged)
        self->failLater(kept.text);
}

void FlacInputDecoder::errorCallback(const FLAC__StreamDecoder *,
                                     FLAC__StreamDecoderErrorStatus status, void *data)
{
    auto *self = static_cast<FlacInputDecoder *>(data);
    if (self->m_pendingFailure || self->m_pastAnnouncedEnd)
        return;
    // Sync lost once all the audio the header announces is in: bytes after the
    // stream (an unknown tag, zeros). Audio found after them fails the file.
    const quint64 announced = self->m_header.info.totalSamples;
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC && announced > 0 &&
        self->m_decoded >= announced) {
        self->m_pastAnnouncedEnd = true;
        return;
    }
    self->failLater(describeDecoderError(status));
    self->m_lostSync = status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;
}

FLAC__StreamDecoderReadStatus FlacInputDecoder::readCallback(const FLAC__StreamDecoder *,
                                                             FLAC__byte buffer[], size_t *bytes,
                                                             void *data)
{
    auto *self = static_cast<FlacInputDecoder *>(data);
    const qint64 wanted = std::min<qint64>(qint64(*bytes), self->m_logicalEnd - self->m_position);
    if (wanted <= 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    // libFLAC asks for a few kilobytes at a time: read ahead in large blocks.
    if (self->m_readFrom == self->m_readBuffer.size()) {
        self->m_readBuffer.resize(ReadBlockBytes);
        ssize_t got;
        do
            got = ::read(self->m_fd, self->m_readBuffer.data(), ReadBlockBytes);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            self->failLater(QStringLiteral("the file cannot be read: ") + systemErrorText(errno));
            self->m_readBuffer.clear();
            self->m_readFrom = 0;
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        self->m_readBuffer.resize(std::size_t(got));
        self->m_readFrom = 0;
        if (got == 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
    }
    const qint64 got =
        std::min<qint64>(wanted, qint64(self->m_readBuffer.size() - self->m_readFrom));
    std::memcpy(buffer, self->m_readBuffer.data() + self->m_readFrom, std::size_t(got));
    self->m_readFrom += std::size_t(got);
    hideAnnouncedLength(buffer, self->m_position, got, self->m_header);
    hideDamagedTags(buffer, self->m_position, got, self->m_tags);
    self->m_position += got;
    *bytes = size_t(got);
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus FlacInputDecoder::tellCallback(const FLAC__StreamDecoder *,
                                                             FLAC__uint64 *offset, void *data)
{
    *offset = FLAC__uint64(static_cast<FlacInputDecoder *>(data)->m_position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__bool FlacInputDecoder::eofCallback(const FLAC__StreamDecoder *, void *data)
{
    auto *self = static_cast<FlacInputDecoder *>(data);
    return self->m_position >= self->m_logicalEnd;
}

} // namespace tessaline
