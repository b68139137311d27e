// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_input_file.h"

#include "core/files/file_ops.h"
#include "core/flac/format/flac_header.h"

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

constexpr qint64 Id3v1Size = 128;
// The header's total-samples field: the low nibble of byte 13 and bytes 14..17
// of STREAMINFO's data.
constexpr qint64 TotalFieldStart = 13;
constexpr qint64 TotalFieldEnd = 18;

} // namespace

FlacInputFile openFlacInput(const QString &path, const FlacHeader &header)
{
    FlacInputFile input;
    input.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (input.fd < 0 || ::fstat(input.fd, &status) < 0) {
        input.error = QStringLiteral("cannot be opened: ") + systemErrorText(errno);
        return input;
    }
    ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    input.logicalEnd = status.st_size;
    input.position = header.streamInfoOffset - 8;
    if (::lseek(input.fd, input.position, SEEK_SET) < 0) {
        input.error = QStringLiteral("cannot be read: ") + systemErrorText(errno);
        return input;
    }
    char tag[3];
    if (input.logicalEnd >= Id3v1Size &&
        ::pread(input.fd, tag, 3, input.logicalEnd - Id3v1Size) == 3 &&
        std::memcmp(tag, "TAG", 3) == 0)
        input.logicalEnd -= Id3v1Size;
    return input;
}

QString describeDecoderError(FLAC__StreamDecoderErrorStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
        return QStringLiteral("the frames lose their sync (damaged data)");
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
        return QStringLiteral("a frame's header is damaged");
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
        return QStringLiteral("the frame's checksum does not match (damaged data)");
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
        return QStringLiteral("the stream cannot be parsed");
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
        return QStringLiteral("a metadata block is damaged (its length or content is wrong)");
    default:
        return QStringLiteral("the stream is damaged");
    }
}

QString describeDecoderState(FLAC__StreamDecoderState state)
{
    switch (state) {
    case FLAC__STREAM_DECODER_SEARCH_FOR_METADATA:
    case FLAC__STREAM_DECODER_READ_METADATA:
        return QStringLiteral("a metadata block is damaged (its length or content is wrong)");
    case FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC:
    case FLAC__STREAM_DECODER_READ_FRAME:
        return QStringLiteral("a frame cannot be read (damaged data)");
    case FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR:
        return QStringLiteral("out of memory");
    case FLAC__STREAM_DECODER_ABORTED:
        return QStringLiteral("the reading was aborted");
    default:
        return QStringLiteral("the stream cannot be decoded");
    }
}

QString describeChainStatus(FLAC__Metadata_ChainStatus status)
{
    switch (status) {
    case FLAC__METADATA_CHAIN_STATUS_NOT_A_FLAC_FILE:
        return QStringLiteral("it is not a FLAC stream");
    case FLAC__METADATA_CHAIN_STATUS_BAD_METADATA:
        return QStringLiteral("a metadata block is damaged (its length or content is wrong)");
    case FLAC__METADATA_CHAIN_STATUS_READ_ERROR:
        return QStringLiteral("the file ends inside its metadata blocks, or a block's length "
                              "is wrong");
    case FLAC__METADATA_CHAIN_STATUS_SEEK_ERROR:
        return QStringLiteral("a metadata block's length points past the end of the file");
    case FLAC__METADATA_CHAIN_STATUS_MEMORY_ALLOCATION_ERROR:
        return QStringLiteral("a metadata block claims more memory than there is (its length "
                              "is probably wrong)");
    case FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE:
        return QStringLiteral("the file cannot be opened");
    default:
        return QStringLiteral("its metadata blocks cannot be read");
    }
}

bool keepForEveryPiece(const FLAC__StreamMetadata *block, QList<FLAC__StreamMetadata *> &kept)
{
    bool keep = block->type == FLAC__METADATA_TYPE_PICTURE ||
                block->type == FLAC__METADATA_TYPE_APPLICATION;
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
        keep = std::none_of(kept.cbegin(), kept.cend(), [](const FLAC__StreamMetadata *b) {
            return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
        });
    if (!keep)
        return true;
    FLAC__StreamMetadata *clone = FLAC__metadata_object_clone(block);
    if (!clone)
        return false;
    kept.append(clone);
    return true;
}

void hideAnnouncedLength(FLAC__byte *buffer, qint64 position, qint64 count,
                         const FlacHeader &header)
{
    const qint64 start = header.streamInfoOffset + TotalFieldStart;
    const qint64 end = header.streamInfoOffset + TotalFieldEnd;
    for (qint64 at = std::max(start, position); at < std::min(end, position + count); ++at)
        buffer[at - position] &= (at == start) ? 0xf0 : 0x00;
}

} // namespace tessaline
