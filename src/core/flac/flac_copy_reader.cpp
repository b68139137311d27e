/*
 * Opens a FLAC input and finds where its audio begins by walking the metadata block headers. It
 * keeps copies of the tag, picture and application blocks. readAll() then scans the frames from
 * that point to the logical end and passes each one to the sink. It also notes when the frames
 * hold fewer samples than the header announces. The descriptor and the copied blocks belong to the
 * reader and are released by its destructor.
 */
#include "core/flac/flac_copy_reader.h"

#include "core/flac/flac_input_file.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessaline {

namespace {

QString systemReason()
{
    // Reads errno, so it must be called straight after the failing call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FlacCopyReader::FlacCopyReader(const FlacHeader &header, const std::atomic<bool> *stop)
    : m_header(header), m_stop(stop)
{}

FlacCopyReader::~FlacCopyReader()
{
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
    // Taken before the error check, so the destructor closes any descriptor the open returned.
    m_fd = input.fd;
    m_logicalEnd = input.logicalEnd;
    if (!input.error.isEmpty()) {
        m_error = input.error;
        return false;
    }
    if (::pread(m_fd, m_streamInfo.data(), m_streamInfo.size(), m_header.streamInfoOffset) !=
        ssize_t(m_streamInfo.size())) {
        m_error = QStringLiteral("cannot be read: ") + systemReason();
        return false;
    }
    // STREAMINFO starts with the minimum then the maximum block size, each 16 bits big-endian:
    // bytes 0x12 0x00 here give 4608.
    m_maxBlockSize = (unsigned(m_streamInfo[2]) << 8) | m_streamInfo[3];
    // The block headers lead to the first frame.
    qint64 at = input.position + 4;
    // Each header is one byte holding the last-block flag and the type, then a 24-bit length; the
    // walk stops after the header with the flag set.
    for (bool last = false; !last;) {
        uint8_t block[4];
        if (at + 4 > m_logicalEnd || ::pread(m_fd, block, 4, at) != 4) {
            m_error = QStringLiteral("its metadata cannot be read: %1")
                          .arg(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
            return false;
        }
        last = block[0] & 0x80;
        // Example: header bytes 0x84 0x00 0x00 0x22 mark the last block, 34 bytes long, so the
        // audio starts 38 bytes on.
        at += 4 + ((qint64(block[1]) << 16) | (qint64(block[2]) << 8) | block[3]);
    }
    // Lengths that run past the end are clamped, leaving no frames to scan rather than a start
    // beyond the file.
    m_audioStart = std::min(at, m_logicalEnd);
    if (::lseek(m_fd, m_audioStart, SEEK_SET) < 0) {
        m_error = QStringLiteral("cannot be read: ") + systemReason();
        return false;
    }
    return readMetadata(path);
}

bool FlacCopyReader::readMetadata(const QString &path)
{
    FLAC__Metadata_SimpleIterator *blocks = FLAC__metadata_simple_iterator_new();
    if (!blocks) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    // Opened read-only; a failed open leaves ok false, and the status read below says why.
    bool ok = FLAC__metadata_simple_iterator_init(blocks, QFile::encodeName(path).constData(), true,
                                                  false);
    while (ok) {
        const FLAC__MetadataType type = FLAC__metadata_simple_iterator_get_block_type(blocks);
        if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT || type == FLAC__METADATA_TYPE_PICTURE ||
            type == FLAC__METADATA_TYPE_APPLICATION) {
            FLAC__StreamMetadata *block = FLAC__metadata_simple_iterator_get_block(blocks);
            // The iterator's block is freed here whether or not it was kept.
            ok = block && keepForEveryPiece(block, m_copied);
            if (block)
                FLAC__metadata_object_delete(block);
        }
        // next() returns false after the last block, which ends the walk.
        if (ok && !FLAC__metadata_simple_iterator_next(blocks))
            break;
    }
    const FLAC__Metadata_SimpleIteratorStatus status =
        FLAC__metadata_simple_iterator_status(blocks);
    FLAC__metadata_simple_iterator_delete(blocks);
    if (!ok || status != FLAC__METADATA_SIMPLE_ITERATOR_STATUS_OK) {
        m_error = status == FLAC__METADATA_SIMPLE_ITERATOR_STATUS_MEMORY_ALLOCATION_ERROR
                      ? QStringLiteral("out of memory")
                      : QStringLiteral("its metadata cannot be read: %1")
                            .arg(QLatin1String(FLAC__Metadata_SimpleIteratorStatusString[status]));
        return false;
    }
    return true;
}

QList<const FLAC__StreamMetadata *> FlacCopyReader::copiedBlocks() const
{
    QList<const FLAC__StreamMetadata *> blocks;
    // The pointers stay owned by the reader and are valid only while it lives.
    for (const FLAC__StreamMetadata *block : m_copied)
        blocks.append(block);
    return blocks;
}

FlacCopyReader::End FlacCopyReader::readAll(const FrameSink &sink)
{
    FlacFrameScanner scanner(m_fd, m_audioStart, m_logicalEnd, m_header.info);
    FlacFrameScanner::Frame frame;
    for (;;) {
        if (stopRequested())
            return End::Stopped;
        const FlacFrameScanner::Next next = scanner.next(&frame);
        // Updated before the End and Failed checks, so the count is current whichever way the loop
        // ends.
        m_read = scanner.samples();
        if (next == FlacFrameScanner::Next::End)
            break;
        if (next == FlacFrameScanner::Next::Failed) {
            m_read = scanner.samples();
            m_error = scanner.error();
            return End::Failed;
        }
        if (!sink(frame.bytes, frame.size, frame.first, frame.samples, frame.checkByDecoding))
            return stopRequested() ? End::Stopped : End::Halted;
    }
    const quint64 announced = m_header.info.totalSamples;
    // A header claiming 0 samples announces nothing. Example at 44100 Hz: 441000 samples read of
    // 445000 announced reads as 10 s against 11 s, because the announced length is rounded up.
    if (announced > 0 && m_read < announced) {
        const unsigned rate = m_header.info.sampleRate;
        m_shortfall = QStringLiteral("the audio ends at %1, before the %2 its header announces; "
                                     "the file may be cut short")
                          .arg(FormatSeconds(qint64(m_read / rate)),
                               FormatSeconds(qint64((announced + rate - 1) / rate)));
    }
    return End::Complete;
}

} // namespace tessaline
