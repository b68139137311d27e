#include "core/flac/flac_copy_reader.h"

#include "core/flac/flac_input_file.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Bytes already handed on are dropped once this many have gathered.
constexpr std::size_t DropAfterBytes = std::size_t(1) << 20;

} // namespace

FlacCopyReader::FlacCopyReader(const FlacHeader &header, const std::atomic<bool> *stop)
    : m_header(header), m_stop(stop)
{}

FlacCopyReader::~FlacCopyReader()
{
    if (m_decoder)
        FLAC__stream_decoder_delete(m_decoder);
    if (m_fd >= 0)
        ::close(m_fd);
    for (FLAC__StreamMetadata *block : std::as_const(m_copied))
        FLAC__metadata_object_delete(block);
}

bool FlacCopyReader::stopRequested() const
{
    return m_stop && m_stop->load(std::memory_order_relaxed);
}

bool FlacCopyReader::open(const QString &path)
{
    const FlacInputFile input = openFlacInput(path, m_header);
    m_fd = input.fd;
    m_position = input.position;
    m_keptFrom = m_position;
    m_logicalEnd = input.logicalEnd;
    if (!input.error.isEmpty()) {
        m_error = input.error;
        return false;
    }

    m_decoder = FLAC__stream_decoder_new();
    if (!m_decoder) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    FLAC__stream_decoder_set_md5_checking(m_decoder, true);
    FLAC__stream_decoder_set_metadata_respond_all(m_decoder);
    const FLAC__StreamDecoderInitStatus init = FLAC__stream_decoder_init_stream(
        m_decoder, readCallback, nullptr, tellCallback, nullptr, eofCallback, writeCallback,
        metadataCallback, errorCallback, this);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        m_error = QStringLiteral("cannot be decoded: %1")
                      .arg(QLatin1String(FLAC__StreamDecoderInitStatusString[init]));
        return false;
    }
    if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder) ||
        !m_pendingError.isEmpty()) {
        m_error =
            QStringLiteral("its metadata cannot be read: %1")
                .arg(m_pendingError.isEmpty()
                         ? QLatin1String(FLAC__stream_decoder_get_resolved_state_string(m_decoder))
                         : m_pendingError);
        return false;
    }
    FLAC__uint64 position = 0;
    if (!FLAC__stream_decoder_get_decode_position(m_decoder, &position)) {
        m_error = QStringLiteral("cannot be read: the position of its audio is unknown");
        return false;
    }
    m_frameStart = qint64(position);
    return true;
}

QList<const FLAC__StreamMetadata *> FlacCopyReader::copiedBlocks() const
{
    QList<const FLAC__StreamMetadata *> blocks;
    for (const FLAC__StreamMetadata *block : m_copied)
        blocks.append(block);
    return blocks;
}

FlacCopyReader::End FlacCopyReader::readAll(const FrameSink &sink)
{
    m_sink = &sink;
    const bool read = FLAC__stream_decoder_process_until_end_of_stream(m_decoder);
    m_sink = nullptr;
    if (stopRequested())
        return End::Stopped;
    if (!m_pendingError.isEmpty() || !read) {
        m_error = !m_pendingError.isEmpty()
                      ? m_pendingError
                      : QLatin1String(FLAC__stream_decoder_get_resolved_state_string(m_decoder));
        return End::Failed;
    }
    if (!m_pastAnnouncedEnd && m_frameStart < m_logicalEnd) {
        m_error = QStringLiteral("the file ends in the middle of a frame (cut short)");
        return End::Failed;
    }
    const quint64 announced = m_header.info.totalSamples;
    if (announced > 0 && m_decoded < announced) {
        const unsigned rate = m_header.info.sampleRate;
        m_shortfall = QStringLiteral("the audio ends at %1, before the %2 its header announces; "
                                     "the file may be cut short")
                          .arg(formatSeconds(qint64(m_decoded / rate)),
                               formatSeconds(qint64((announced + rate - 1) / rate)));
    }
    return End::Complete;
}

bool FlacCopyReader::finishAndCheckMd5()
{
    const bool matches = FLAC__stream_decoder_finish(m_decoder);
    FLAC__stream_decoder_delete(m_decoder);
    m_decoder = nullptr;
    return matches;
}

FLAC__StreamDecoderWriteStatus FlacCopyReader::takeFrame(const FLAC__Frame *frame,
                                                         const FLAC__int32 *const buffer[])
{
    if (stopRequested() || !m_pendingError.isEmpty())
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    if (m_pastAnnouncedEnd) {
        m_pendingError = describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (frame->header.channels != m_header.info.channels ||
        frame->header.bits_per_sample != m_header.info.bitsPerSample) {
        m_pendingError = QStringLiteral("a frame's format differs from the stream's");
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    FLAC__uint64 end = 0;
    if (!FLAC__stream_decoder_get_decode_position(m_decoder, &end) || qint64(end) <= m_frameStart ||
        m_frameStart < m_keptFrom || qint64(end) > m_position) {
        m_pendingError = QStringLiteral("a frame's position in the file is unknown");
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const uint8_t *bytes = m_kept.data() + (m_frameStart - m_keptFrom);
    (*m_sink)(bytes, std::size_t(qint64(end) - m_frameStart), m_decoded, buffer,
              frame->header.blocksize);
    m_decoded += frame->header.blocksize;
    m_frameStart = qint64(end);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacCopyReader::writeCallback(const FLAC__StreamDecoder *,
                                                             const FLAC__Frame *frame,
                                                             const FLAC__int32 *const buffer[],
                                                             void *data)
{
    return static_cast<FlacCopyReader *>(data)->takeFrame(frame, buffer);
}

void FlacCopyReader::metadataCallback(const FLAC__StreamDecoder *,
                                      const FLAC__StreamMetadata *block, void *data)
{
    auto *self = static_cast<FlacCopyReader *>(data);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        self->m_maxBlockSize = block->data.stream_info.max_blocksize;
    if (!keepForEveryPiece(block, self->m_copied) && self->m_pendingError.isEmpty())
        self->m_pendingError = QStringLiteral("out of memory");
}

void FlacCopyReader::errorCallback(const FLAC__StreamDecoder *,
                                   FLAC__StreamDecoderErrorStatus status, void *data)
{
    auto *self = static_cast<FlacCopyReader *>(data);
    if (!self->m_pendingError.isEmpty() || self->m_pastAnnouncedEnd)
        return;
    const quint64 announced = self->m_header.info.totalSamples;
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC && announced > 0 &&
        self->m_decoded >= announced) {
        self->m_pastAnnouncedEnd = true;
        return;
    }
    self->m_pendingError = describeDecoderError(status);
}

FLAC__StreamDecoderReadStatus FlacCopyReader::readCallback(const FLAC__StreamDecoder *,
                                                           FLAC__byte buffer[], size_t *bytes,
                                                           void *data)
{
    auto *self = static_cast<FlacCopyReader *>(data);
    const qint64 wanted = std::min<qint64>(qint64(*bytes), self->m_logicalEnd - self->m_position);
    if (wanted <= 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    // Bytes before the frame being decoded are no longer needed.
    const qint64 unused = self->m_frameStart - self->m_keptFrom;
    if (unused > 0 && std::size_t(unused) >= DropAfterBytes) {
        self->m_kept.erase(self->m_kept.begin(), self->m_kept.begin() + unused);
        self->m_keptFrom = self->m_frameStart;
    }
    const std::size_t at = self->m_kept.size();
    self->m_kept.resize(at + std::size_t(wanted));
    ssize_t got;
    do
        got = ::read(self->m_fd, self->m_kept.data() + at, std::size_t(wanted));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        self->m_kept.resize(at);
        *bytes = 0;
        if (got == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        if (self->m_pendingError.isEmpty())
            self->m_pendingError = QStringLiteral("the file cannot be read: ") +
                                   QString::fromLocal8Bit(strerror(errno));
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    self->m_kept.resize(at + std::size_t(got));
    std::memcpy(buffer, self->m_kept.data() + at, std::size_t(got));
    hideAnnouncedLength(buffer, self->m_position, got, self->m_header);
    self->m_position += got;
    *bytes = size_t(got);
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus FlacCopyReader::tellCallback(const FLAC__StreamDecoder *,
                                                           FLAC__uint64 *offset, void *data)
{
    *offset = FLAC__uint64(static_cast<FlacCopyReader *>(data)->m_position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__bool FlacCopyReader::eofCallback(const FLAC__StreamDecoder *, void *data)
{
    auto *self = static_cast<FlacCopyReader *>(data);
    return self->m_position >= self->m_logicalEnd;
}

} // namespace tessaline
