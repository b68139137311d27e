// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_input_file.h"

#include "core/files/file_ops.h"
#include "core/files/special_file.h"
#include "core/flac/format/flac_header.h"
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

// Opens a FLAC file for reading and turns libFLAC's decoder, encoder and metadata-chain statuses
// into wording. openFlacInput opens the file without blocking and refuses special files. It then
// seeks to the "fLaC" marker, found from the STREAMINFO offset that readFlacHeader gave, and takes
// a trailing ID3v1 tag off the logical end. audioShortfall compares the samples read with
// STREAMINFO's announced total. keepForEveryPiece collects copies of picture, application and
// first Vorbis comment blocks. hideAnnouncedLength clears the total-samples field in bytes read
// from the file, so they announce no length.
constexpr qint64 Id3v1Size = 128;
// The header's total-samples field: the low nibble of byte 13 and bytes 14..17
// of STREAMINFO's data.
constexpr qint64 TotalFieldStart = 13;
// Exclusive end: the field runs through STREAMINFO data byte 17, 36 bits in all.
constexpr qint64 TotalFieldEnd = 18;

} // namespace

Failure audioShortfall(const FlacHeader &header, quint64 samplesRead, bool verified)
{
    const quint64 announced = header.info.totalSamples;
    // A total of 0 means FLAC's "unknown", so there is nothing to fall short of.
    if (announced == 0 || samplesRead >= announced)
        return Failure();
    const unsigned rate = header.info.sampleRate;
    // The end is rounded down and the announced length rounded up. At 44100 Hz, 44100 samples read
    // against 44101 announced gives 1 second against 2, so even a shortfall of one sample shows
    // the end earlier than the announced length.
    return Failure(FailureKind::Damaged,
                   QStringLiteral("the audio ends at %1, before the %2 its header announces; %3")
                       .arg(formatSeconds(qint64(samplesRead / rate)),
                            formatSeconds(qint64((announced + rate - 1) / rate)),
                            verified ? QStringLiteral("it matches the MD5 in the header, so the "
                                                      "header's length is wrong")
                                     : QStringLiteral("the file may be cut short")));
}

FlacInputFile openFlacInput(const QString &path, const FlacHeader &header)
{
    FlacInputFile input;
    // Opened without waiting: a FIFO put in a file's place would block here.
    input.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    // errno comes from whichever of open and fstat failed.
    if (input.fd < 0 || ::fstat(input.fd, &status) < 0) {
        input.failure = Failure(FailureKind::Unreadable,
                                QStringLiteral("cannot be opened: ") + systemErrorText(errno));
        return input;
    }
    // The refusal's kind is kept, and only its text gets the prefix.
    if (const Failure special = specialFileRefusal(input.fd)) {
        input.failure = Failure(special.kind, QStringLiteral("cannot be read: ") + special.text);
        return input;
    }
    ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    input.logicalEnd = status.st_size;
    // The STREAMINFO data start, less its 4-byte block header and the 4-byte "fLaC" marker, which
    // may lie after ID3v2 tags.
    input.position = header.streamInfoOffset - 8;
    if (::lseek(input.fd, input.position, SEEK_SET) < 0) {
        input.failure = Failure(FailureKind::Unreadable,
                                QStringLiteral("cannot be read: ") + systemErrorText(errno));
        return input;
    }
    char tag[3];
    // An ID3v1 tag is the file's last 128 bytes and starts with "TAG". Files shorter than that are
    // never trimmed.
    if (input.logicalEnd >= Id3v1Size &&
        ::pread(input.fd, tag, 3, input.logicalEnd - Id3v1Size) == 3 &&
        std::memcmp(tag, "TAG", 3) == 0)
        input.logicalEnd -= Id3v1Size;
    return input;
}

// Unlisted statuses fall to the default wording.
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
    // The same wording as for the decoder state and the chain status, so this damage reads alike
    // whichever reader meets it.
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

QString describeDecoderInitStatus(FLAC__StreamDecoderInitStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR:
        return QStringLiteral("out of memory");
    case FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE:
        return QStringLiteral("the file cannot be opened");
    case FLAC__STREAM_DECODER_INIT_STATUS_UNSUPPORTED_CONTAINER:
        return QStringLiteral("the installed libFLAC cannot read this kind of stream");
    default:
        return QStringLiteral("libFLAC's decoder would not start (a fault of this program)");
    }
}

QString describeEncoderInitStatus(FLAC__StreamEncoderInitStatus status)
{
    switch (status) {
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS:
        return QStringLiteral("FLAC cannot hold this many channels");
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BITS_PER_SAMPLE:
        return QStringLiteral("FLAC cannot hold samples of this many bits");
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_SAMPLE_RATE:
        return QStringLiteral("FLAC cannot hold this sample rate");
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_BLOCK_SIZE:
    // Both block-size statuses share one sentence.
    case FLAC__STREAM_ENCODER_INIT_STATUS_BLOCK_SIZE_TOO_SMALL_FOR_LPC_ORDER:
        return QStringLiteral("FLAC cannot hold frames of this block size");
    case FLAC__STREAM_ENCODER_INIT_STATUS_NOT_STREAMABLE:
        return QStringLiteral("the audio's format is outside what every player reads");
    case FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_METADATA:
        return QStringLiteral("a tag, picture or other metadata block of the input cannot be "
                              "written again (it is damaged)");
    case FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR:
        return QStringLiteral("the encoder failed as it started (out of memory?)");
    default:
        return QStringLiteral("libFLAC's encoder would not start (a fault of this program)");
    }
}

QString describeEncoderState(FLAC__StreamEncoderState state)
{
    switch (state) {
    case FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR:
        return QStringLiteral("out of memory");
    case FLAC__STREAM_ENCODER_IO_ERROR:
    case FLAC__STREAM_ENCODER_CLIENT_ERROR:
        return QStringLiteral("the piece could not be written");
    case FLAC__STREAM_ENCODER_VERIFY_DECODER_ERROR:
    case FLAC__STREAM_ENCODER_VERIFY_MISMATCH_IN_AUDIO_DATA:
        return QStringLiteral("the encoded audio does not decode to what went in");
    default:
        return QStringLiteral("the encoder stopped (a fault of this program)");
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

// An illegal picture fails as Damaged, with libFLAC's reason in lower case. Pictures and
// application blocks are always cloned, and a Vorbis comment only while `kept` holds none. Every
// other block type is passed over with an empty Failure. The clones are libFLAC objects, and
// nothing here frees them.
Failure keepForEveryPiece(const FLAC__StreamMetadata *block, QList<FLAC__StreamMetadata *> &kept)
{
    const char *violation = nullptr;
    // libFLAC may leave `violation` null, and then the generic wording is used.
    if (block->type == FLAC__METADATA_TYPE_PICTURE &&
        !FLAC__metadata_object_picture_is_legal(block, &violation))
        return Failure(FailureKind::Damaged,
                       QStringLiteral("its picture block is damaged (%1); the pieces carry no "
                                      "copy of it")
                           .arg(violation ? QString::fromUtf8(violation).toLower()
                                          : QStringLiteral("it breaks FLAC's rules")));
    bool keep = block->type == FLAC__METADATA_TYPE_PICTURE ||
                block->type == FLAC__METADATA_TYPE_APPLICATION;
    // A second Vorbis comment block is dropped without a word.
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
        keep = std::none_of(kept.cbegin(), kept.cend(), [](const FLAC__StreamMetadata *b) {
            return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
        });
    if (!keep)
        return Failure();
    FLAC__StreamMetadata *clone = FLAC__metadata_object_clone(block);
    if (!clone)
        return Failure(FailureKind::Unreadable, QStringLiteral("out of memory"));
    kept.append(clone);
    return Failure();
}

// `buffer` holds `count` bytes read at file offset `position`. Only those inside the field are
// touched, and byte 13 keeps its high nibble, which belongs to the fields before it. With
// STREAMINFO data at 42 and 4096 bytes read at 0, buffer[55] loses its low nibble and
// buffer[56..59] become 0. A buffer that does not overlap the field is left as it is.
void hideAnnouncedLength(FLAC__byte *buffer, qint64 position, qint64 count,
                         const FlacHeader &header)
{
    const qint64 start = header.streamInfoOffset + TotalFieldStart;
    const qint64 end = header.streamInfoOffset + TotalFieldEnd;
    for (qint64 at = std::max(start, position); at < std::min(end, position + count); ++at)
        buffer[at - position] &= (at == start) ? 0xf0 : 0x00;
}

} // namespace tessaline
