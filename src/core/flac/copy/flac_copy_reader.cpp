// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_copy_reader.h"

#include "core/files/file_ops.h"
#include "core/flac/format/flac_block_lengths.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/format/flac_tag_block.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <cerrno>
#include <unistd.h>

namespace tessaline {

// `stop` may be null, in which case reading never stops on request.
FlacCopyReader::FlacCopyReader(const FlacHeader &header, const std::atomic<bool> *stop)
    : m_header(header), m_stop(stop)
{}

// The reader owns the copied blocks, so pointers from copiedBlocks() stay valid only while it
// lives.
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

namespace {

// The metadata cannot be read: a block length that is wrong is said as the
// re-encoding cut says it, anything else `otherwise`.
Failure metadataFailure(int fd, qint64 streamStart, qint64 end, const QString &otherwise)
{
    // A wrong block length found by blockLengthDamage is reported in preference to `otherwise`.
    QString reason = blockLengthDamage(fd, streamStart, end);
    if (reason.isEmpty())
        reason = otherwise;
    return Failure(FailureKind::Unreadable,
                   QStringLiteral("its metadata cannot be read: %1").arg(reason));
}

} // namespace

// Steps in order: open the input, read STREAMINFO, walk the block headers to the audio, read the
// metadata blocks to copy, and read the tags. Each step may end the opening with its failure.
Failure FlacCopyReader::open(const QString &path)
{
    const FlacInputFile input = openFlacInput(path, m_header);
    // Stored before the failure is checked, so the destructor closes any descriptor the input
    // opened.
    m_fd = input.fd;
    m_logicalEnd = input.logicalEnd;
    if (input.failure)
        return input.failure;
    if (::pread(m_fd, m_streamInfo.data(), m_streamInfo.size(), m_header.streamInfoOffset) !=
        ssize_t(m_streamInfo.size()))
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("cannot be read: ") + systemErrorText(errno));
    // Bytes 2 and 3 of STREAMINFO hold the maximum block size, big-endian. readAll takes the
    // minimum from bytes 0 and 1.
    m_maxBlockSize = (unsigned(m_streamInfo[2]) << 8) | m_streamInfo[3];
    if (const Failure found = findAudio(input.position))
        return found;
    if (const Failure read = readMetadata(input.position))
        return read;
    const FlacTagReading tags = readFlacTags(m_fd, input.position, m_logicalEnd);
    m_metadataDamage = joinedDamage({tags.damage, m_pictureDamage});
    // A false result from keepReadableTags is reported as running out of memory.
    if (!keepReadableTags(tags, m_copied))
        return Failure(FailureKind::Unreadable, QStringLiteral("out of memory"));
    return Failure();
}

// Follows the block headers from the stream's "fLaC" to the first frame.
Failure FlacCopyReader::findAudio(qint64 streamStart)
{
    // Starts past the 4-byte marker. In each header, bit 7 of the first byte flags the last block
    // and the next three bytes give the length. Bytes 80 00 00 22 mean last, length 34, and
    // advance by 38.
    qint64 at = streamStart + 4;
    for (bool last = false; !last;) {
        uint8_t block[4];
        // A header that does not fit before the logical end is told as lost sync.
        if (at + 4 > m_logicalEnd || ::pread(m_fd, block, 4, at) != 4)
            return metadataFailure(
                m_fd, streamStart, m_logicalEnd,
                describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
        last = block[0] & 0x80;
        at += 4 + ((qint64(block[1]) << 16) | (qint64(block[2]) << 8) | block[3]);
    }
    // The last block runs past the end of the file: its length is wrong.
    if (at > m_logicalEnd)
        return metadataFailure(m_fd, streamStart, m_logicalEnd,
                               describeChainStatus(FLAC__METADATA_CHAIN_STATUS_SEEK_ERROR));
    m_audioStart = at;
    if (::lseek(m_fd, m_audioStart, SEEK_SET) < 0)
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("cannot be read: ") + systemErrorText(errno));
    return Failure();
}

namespace {

// The file seen from its "fLaC" on: libFLAC's own search for it takes an ID3v2
// footer for damage.
struct StreamFrom
{
    // The descriptor read with pread; libFLAC's calls never move its position.
    int fd;
    // The offset of "fLaC", which libFLAC sees as position 0.
    qint64 base;
    // Position relative to `base`.
    qint64 at = 0;
};

// Works like fread: it retries when interrupted and returns whole items read. It returns 0 on
// error, at the end of the file, or when `size` is 0.
size_t readStream(void *ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    auto *stream = static_cast<StreamFrom *>(handle);
    ssize_t got;
    do
        got = ::pread(stream->fd, ptr, size * count, stream->base + stream->at);
    while (got < 0 && errno == EINTR);
    if (got <= 0 || size == 0)
        return 0;
    stream->at += got;
    return std::size_t(got) / size;
}

// Only SEEK_SET and SEEK_CUR are taken; any other origin fails with -1.
int seekStream(FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    auto *stream = static_cast<StreamFrom *>(handle);
    if (whence == SEEK_SET)
        stream->at = offset;
    else if (whence == SEEK_CUR)
        stream->at += offset;
    else
        return -1;
    return 0;
}

FLAC__int64 tellStream(FLAC__IOHandle handle)
{
    return static_cast<StreamFrom *>(handle)->at;
}

} // namespace

// The chain is read through the callbacks, and each block goes to keepBlock until the first
// failure. The iterator and chain are freed on every path.
Failure FlacCopyReader::readMetadata(qint64 streamStart)
{
    FLAC__Metadata_Chain *chain = FLAC__metadata_chain_new();
    FLAC__Metadata_Iterator *blocks = FLAC__metadata_iterator_new();
    StreamFrom stream{m_fd, streamStart};
    FLAC__IOCallbacks callbacks{};
    callbacks.read = readStream;
    callbacks.seek = seekStream;
    callbacks.tell = tellStream;
    const Failure outOfMemory(FailureKind::Unreadable, QStringLiteral("out of memory"));
    Failure failure;
    if (!chain || !blocks) {
        failure = outOfMemory;
    } else if (!FLAC__metadata_chain_read_with_callbacks(chain, &stream, callbacks)) {
        failure = metadataFailure(m_fd, streamStart, m_logicalEnd,
                                  describeChainStatus(FLAC__metadata_chain_status(chain)));
    } else {
        FLAC__metadata_iterator_init(blocks, chain);
        do {
            const FLAC__StreamMetadata *block = FLAC__metadata_iterator_get_block(blocks);
            // A null block is taken as a failed allocation.
            failure = block ? keepBlock(block) : outOfMemory;
        } while (!failure && FLAC__metadata_iterator_next(blocks));
    }
    if (blocks)
        FLAC__metadata_iterator_delete(blocks);
    if (chain)
        FLAC__metadata_chain_delete(chain);
    return failure;
}

// A damaged picture is left out, and the first one said; only running out
// of memory ends the reading.
Failure FlacCopyReader::keepBlock(const FLAC__StreamMetadata *block)
{
    // A damaged block is left out and reading goes on; any other result, success included, is
    // returned as it is.
    const Failure kept = keepForEveryPiece(block, m_copied);
    if (kept.kind != FailureKind::Damaged)
        return kept;
    if (m_pictureDamage.isEmpty())
        m_pictureDamage = kept.text;
    return Failure();
}

// The pointers are only copied; the reader keeps ownership of the blocks.
QList<const FLAC__StreamMetadata *> FlacCopyReader::copiedBlocks() const
{
    QList<const FLAC__StreamMetadata *> blocks;
    for (const FLAC__StreamMetadata *block : m_copied)
        blocks.append(block);
    return blocks;
}

FlacCopyReader::Reading FlacCopyReader::readAll(const FrameSink &sink)
{
    FlacRunDecoder lastFrame(m_streamInfo);
    // A frame passes only when libFLAC decodes it without failure to exactly the number of samples
    // given. This is the test handed to the scanner.
    const auto decodes = [&lastFrame](const uint8_t *frame, std::size_t size, unsigned samples) {
        unsigned decoded = 0;
        return !lastFrame.decode(frame, size,
                                 [&decoded](const FLAC__int32 *const[], unsigned count) {
                                     decoded += count;
                                     return true;
                                 }) &&
               decoded == samples;
    };
    // Bytes 0 and 1 of STREAMINFO hold the minimum block size.
    FlacFrameScanner scanner(m_fd, m_audioStart, m_logicalEnd, m_header.info,
                             (unsigned(m_streamInfo[0]) << 8) | m_streamInfo[1], m_maxBlockSize,
                             decodes);
    FlacFrameScanner::Frame frame;
    for (;;) {
        if (stopRequested())
            return Reading{End::Stopped, {}, {}};
        const FlacFrameScanner::Next next = scanner.next(&frame);
        // Updated before the result is checked, so the count is current on every way out.
        m_read = scanner.samples();
        if (next == FlacFrameScanner::Next::End) {
            m_junkBytes = scanner.junkBytes();
            break;
        }
        if (next == FlacFrameScanner::Next::Failed)
            return Reading{End::Failed, scanner.failure(), {}};
        // A sink that declines ends the reading. It counts as stopped if a stop was requested
        // meanwhile, else as halted.
        if (!sink(frame.bytes, frame.size, frame.first, frame.samples))
            return Reading{stopRequested() ? End::Stopped : End::Halted, {}, {}};
    }
    // Only a complete read reports how much audio fell short of the header's sample count.
    return Reading{End::Complete, {}, audioShortfall(m_header, m_read)};
}

} // namespace tessaline
