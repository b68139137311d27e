// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/reencode/flac_piece_writer.h"

#include "core/flac/format/flac_input_file.h"

#include <FLAC/metadata.h>
#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr unsigned SeekPointSeconds = 10;
// Room for taggers to edit the piece's tags in place.
constexpr unsigned PaddingBytes = 8192;
// Encoded frames are written in blocks of about this size.
constexpr std::size_t WriteBlockBytes = std::size_t(256) << 10;
// Where the MD5 lies in a stream libFLAC writes: "fLaC", the STREAMINFO
// block's header, then 18 bytes of the block before it.
constexpr off_t Md5Offset = 4 + 4 + 18;

// libFLAC computes every stream's MD5 while it encodes, a sixth of the
// encoder's time at level 5 in a pass of its own over the samples. The
// pieces' digests are computed with the input's in one pass instead (see
// FlacInputDecoder), so the encoder's is turned off where the library has
// the switch: exported by libFLAC 1.4 but not declared in its public
// headers. Looked up at run time, so that a library without it still works,
// with the encoder's own MD5.
using SetDoMd5 = FLAC__bool (*)(FLAC__StreamEncoder *, FLAC__bool);
SetDoMd5 setDoMd5()
{
    static const SetDoMd5 function =
        reinterpret_cast<SetDoMd5>(::dlsym(RTLD_DEFAULT, "FLAC__stream_encoder_set_do_md5"));
    return function;
}

} // namespace

FlacPieceWriter::FlacPieceWriter(const QString &finalPath, const FlacPieceFormat &format,
                                 const QList<const FLAC__StreamMetadata *> &copied)
    : m_file(finalPath), m_format(format), m_copied(copied)
{}

FlacPieceWriter::~FlacPieceWriter()
{
    discard();
}

bool FlacPieceWriter::fail(const QString &reason)
{
    return fail(Failure(FailureKind::Writing, reason));
}

bool FlacPieceWriter::fail(const Failure &failure)
{
    if (!m_failure)
        m_failure = failure;
    discard();
    return false;
}

Failure FlacPieceWriter::open()
{
    return outcome(createTemporary() && initEncoder());
}

bool FlacPieceWriter::createTemporary()
{
    if (const Failure created = m_file.create())
        return fail(created);
    return true;
}

// The blocks the piece starts with: its own copies of the input's, a seek
// table with a point every SeekPointSeconds of the planned length, padding.
bool FlacPieceWriter::prepareBlocks()
{
    for (const FLAC__StreamMetadata *block : m_copied) {
        FLAC__StreamMetadata *clone = FLAC__metadata_object_clone(block);
        if (!clone)
            return fail(QStringLiteral("out of memory"));
        m_blocks.append(clone);
    }
    m_seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
    FLAC__StreamMetadata *padding = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);
    if (!m_seekTable || !padding) {
        FLAC__metadata_object_delete(padding);
        return fail(QStringLiteral("out of memory"));
    }
    padding->length = PaddingBytes;
    m_blocks.append(m_seekTable);
    m_blocks.append(padding);
    if (m_format.plannedSamples > 0 &&
        (!FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
             m_seekTable, SeekPointSeconds * m_format.sampleRate, m_format.plannedSamples) ||
         !FLAC__metadata_object_seektable_template_sort(m_seekTable, true)))
        return fail(QStringLiteral("out of memory"));
    return true;
}

bool FlacPieceWriter::initEncoder()
{
    if (!prepareBlocks())
        return false;
    // Odd rates and 32-bit samples are outside the streamable subset: such
    // pieces are written without it.
    for (const bool subset : {true, false}) {
        m_encoder = FLAC__stream_encoder_new();
        if (!m_encoder)
            return fail(QStringLiteral("out of memory"));
        FLAC__stream_encoder_set_streamable_subset(m_encoder, subset);
        FLAC__stream_encoder_set_channels(m_encoder, m_format.channels);
        FLAC__stream_encoder_set_bits_per_sample(m_encoder, m_format.bitsPerSample);
        FLAC__stream_encoder_set_sample_rate(m_encoder, m_format.sampleRate);
        FLAC__stream_encoder_set_compression_level(m_encoder, unsigned(m_format.compressionLevel));
        FLAC__stream_encoder_set_total_samples_estimate(m_encoder, m_format.plannedSamples);
        FLAC__stream_encoder_set_metadata(m_encoder, m_blocks.data(), unsigned(m_blocks.size()));
        m_encoderMd5 = !(setDoMd5() && setDoMd5()(m_encoder, false));
        const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
            m_encoder, writeCallback, seekCallback, tellCallback, nullptr, this);
        if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return true;
        releaseEncoder();
        if (m_ioError)
            return fail(m_file.failure("write", m_ioError));
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_NOT_STREAMABLE || !subset)
            return fail(QStringLiteral("could not start encoding %1: %2")
                            .arg(m_file.name(), describeEncoderInitStatus(status)));
        m_buffer.clear();
        m_offset = 0;
        if (::lseek(m_file.descriptor(), 0, SEEK_SET) < 0 ||
            ::ftruncate(m_file.descriptor(), 0) < 0)
            return fail(m_file.failure("write", errno));
    }
    return false;
}

Failure FlacPieceWriter::write(const int32_t *const planes[], unsigned samples)
{
    return outcome(writeSamples(planes, samples));
}

bool FlacPieceWriter::writeSamples(const int32_t *const planes[], unsigned samples)
{
    if (!m_encoder)
        return false;
    if (FLAC__stream_encoder_process(m_encoder, planes, samples)) {
        m_fed += samples;
        return true;
    }
    if (m_ioError)
        return fail(m_file.failure("write", m_ioError));
    return fail(
        QStringLiteral("encoding %1 failed: %2")
            .arg(m_file.name(), describeEncoderState(FLAC__stream_encoder_get_state(m_encoder))));
}

void FlacPieceWriter::markUnreachedSeekPoints()
{
    // A point the audio never reached would point nowhere: make it a placeholder.
    FLAC__StreamMetadata_SeekTable &table = m_seekTable->data.seek_table;
    for (unsigned i = 0; i < table.num_points; ++i) {
        if (table.points[i].sample_number != FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER &&
            table.points[i].sample_number >= m_fed) {
            table.points[i].sample_number = FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER;
            table.points[i].stream_offset = 0;
            table.points[i].frame_samples = 0;
        }
    }
}

Failure FlacPieceWriter::commit(const std::array<uint8_t, 16> &md5)
{
    return outcome(finish(md5));
}

// The encoder without its own MD5 leaves zeros in its place.
bool FlacPieceWriter::writeMd5(const std::array<uint8_t, 16> &md5)
{
    if (m_encoderMd5)
        return true;
    ssize_t written;
    do
        written = ::pwrite(m_file.descriptor(), md5.data(), md5.size(), Md5Offset);
    while (written < 0 && errno == EINTR);
    if (written == ssize_t(md5.size()))
        return true;
    if (!m_ioError)
        m_ioError = written < 0 ? errno : ENOSPC;
    return false;
}

bool FlacPieceWriter::finish(const std::array<uint8_t, 16> &md5)
{
    if (!m_encoder)
        return false;
    markUnreachedSeekPoints();
    const bool finished = FLAC__stream_encoder_finish(m_encoder);
    const QString state = describeEncoderState(FLAC__stream_encoder_get_state(m_encoder));
    releaseEncoder();
    freeBlocks();
    if (!m_ioError && flushBuffer())
        writeMd5(md5);
    if (m_ioError)
        return fail(m_file.failure("write", m_ioError));
    if (!finished)
        return fail(QStringLiteral("encoding %1 failed: %2").arg(m_file.name(), state));
    if (const Failure published = m_file.publish())
        return fail(published);
    return true;
}

void FlacPieceWriter::releaseEncoder()
{
    if (m_encoder) {
        // Deleting an unfinished encoder skips its last frame and metadata rewrite.
        FLAC__stream_encoder_delete(m_encoder);
        m_encoder = nullptr;
    }
}

void FlacPieceWriter::freeBlocks()
{
    for (FLAC__StreamMetadata *block : std::as_const(m_blocks))
        FLAC__metadata_object_delete(block);
    m_blocks.clear();
    m_seekTable = nullptr;
}

void FlacPieceWriter::discard()
{
    releaseEncoder();
    freeBlocks();
    m_file.discard();
}

bool FlacPieceWriter::flushBuffer()
{
    if (!m_file.writeAll(m_buffer.data(), m_buffer.size())) {
        if (!m_ioError)
            m_ioError = errno;
        return false;
    }
    m_buffer.clear();
    return true;
}

// The encoder hands over one frame at a time and asks where it is after each:
// frames are gathered here and written in large blocks, and the position is
// kept instead of asked of the system.
FLAC__StreamEncoderWriteStatus FlacPieceWriter::writeCallback(const FLAC__StreamEncoder *,
                                                              const FLAC__byte buffer[],
                                                              size_t bytes, uint32_t, uint32_t,
                                                              void *data)
{
    auto *self = static_cast<FlacPieceWriter *>(data);
    if (self->m_buffer.capacity() < WriteBlockBytes)
        self->m_buffer.reserve(WriteBlockBytes);
    if (self->m_buffer.size() + bytes > WriteBlockBytes && !self->flushBuffer())
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    // A block larger than the buffer (a picture) goes through it in parts.
    while (bytes > 0) {
        const std::size_t part = std::min(bytes, WriteBlockBytes - self->m_buffer.size());
        // As chars: inserted from unsigned bytes, the copy goes byte by byte.
        const char *bytesIn = reinterpret_cast<const char *>(buffer);
        self->m_buffer.insert(self->m_buffer.end(), bytesIn, bytesIn + part);
        self->m_offset += part;
        buffer += part;
        bytes -= part;
        if (self->m_buffer.size() == WriteBlockBytes && !self->flushBuffer())
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus FlacPieceWriter::seekCallback(const FLAC__StreamEncoder *,
                                                            FLAC__uint64 offset, void *data)
{
    auto *self = static_cast<FlacPieceWriter *>(data);
    if (!self->flushBuffer())
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    if (::lseek(self->m_file.descriptor(), off_t(offset), SEEK_SET) < 0) {
        if (!self->m_ioError)
            self->m_ioError = errno;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    self->m_offset = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus FlacPieceWriter::tellCallback(const FLAC__StreamEncoder *,
                                                            FLAC__uint64 *offset, void *data)
{
    *offset = static_cast<FlacPieceWriter *>(data)->m_offset;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace tessaline
