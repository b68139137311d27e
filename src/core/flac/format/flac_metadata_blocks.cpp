// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_metadata_blocks.h"

#include <cstring>

namespace tessaline {

namespace {

// The largest length a block header's 24 bits can hold, 16777215.
constexpr std::size_t MaxBlockLength = (std::size_t(1) << 24) - 1;

// Most significant byte first, as FLAC stores a picture's fields: 0x01020304 gives 01 02 03 04.
void appendBigEndian(uint32_t value, std::vector<uint8_t> &out)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Least significant byte first, as Vorbis comment lengths and counts are stored.
void appendLittleEndian(uint32_t value, std::vector<uint8_t> &out)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void appendBytes(const void *data, std::size_t size, std::vector<uint8_t> &out)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Nothing is inserted for an empty field, so a null pointer with size zero is never read.
    if (size)
        out.insert(out.end(), bytes, bytes + size);
}

// Layout: vendor length, vendor bytes, comment count, then each comment's length and bytes, with
// no terminators.
void appendComment(const FLAC__StreamMetadata_VorbisComment &comment, std::vector<uint8_t> &out)
{
    appendLittleEndian(comment.vendor_string.length, out);
    appendBytes(comment.vendor_string.entry, comment.vendor_string.length, out);
    appendLittleEndian(comment.num_comments, out);
    for (FLAC__uint32 i = 0; i < comment.num_comments; ++i) {
        appendLittleEndian(comment.comments[i].length, out);
        appendBytes(comment.comments[i].entry, comment.comments[i].length, out);
    }
}

void appendPicture(const FLAC__StreamMetadata_Picture &picture, std::vector<uint8_t> &out)
{
    appendBigEndian(uint32_t(picture.type), out);
    // A null MIME type or description is written as an empty string.
    const std::size_t mime = picture.mime_type ? std::strlen(picture.mime_type) : 0;
    appendBigEndian(uint32_t(mime), out);
    appendBytes(picture.mime_type, mime, out);
    const auto *description = reinterpret_cast<const char *>(picture.description);
    const std::size_t text = description ? std::strlen(description) : 0;
    appendBigEndian(uint32_t(text), out);
    appendBytes(description, text, out);
    appendBigEndian(picture.width, out);
    appendBigEndian(picture.height, out);
    appendBigEndian(picture.depth, out);
    appendBigEndian(picture.colors, out);
    appendBigEndian(picture.data_length, out);
    appendBytes(picture.data, picture.data_length, out);
}

} // namespace

void appendBlockHeader(unsigned type, bool last, std::size_t length, std::vector<uint8_t> &out)
{
    // The top bit marks the last block and the type fills the low seven; only the low 24 bits of
    // `length` are written.
    out.push_back(uint8_t((last ? 0x80 : 0) | type));
    out.push_back(uint8_t(length >> 16));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
}

bool appendFlacBlock(const FLAC__StreamMetadata *block, bool last, std::vector<uint8_t> &out)
{
    // Written in place, its length filled in after: a picture is copied once.
    const std::size_t at = out.size();
    // Length 0 is written first and overwritten at the end; on a false return `out` is cut back to
    // `at`, as it was before the call.
    appendBlockHeader(unsigned(block->type), last, 0, out);
    switch (block->type) {
    case FLAC__METADATA_TYPE_VORBIS_COMMENT:
        appendComment(block->data.vorbis_comment, out);
        break;
    case FLAC__METADATA_TYPE_PICTURE:
        appendPicture(block->data.picture, out);
        break;
    case FLAC__METADATA_TYPE_APPLICATION:
        appendBytes(block->data.application.id, 4, out);
        // block->length counts the 4-byte id, so only the rest is data.
        if (block->length > 4)
            appendBytes(block->data.application.data, block->length - 4, out);
        break;
    default:
        out.resize(at);
        return false;
    }
    // Bytes after the 4-byte header: a picture with MIME "image/png", no description and 1000 data
    // bytes gives 32 + 9 + 1000 = 1041.
    const std::size_t length = out.size() - at - 4;
    if (length > MaxBlockLength) {
        out.resize(at);
        return false;
    }
    out[at + 1] = uint8_t(length >> 16);
    out[at + 2] = uint8_t(length >> 8);
    out[at + 3] = uint8_t(length);
    return true;
}

} // namespace tessaline
