// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_block_lengths.h"

#include "core/files/file_ops.h"

namespace tessaline {

namespace {

// Walks the chain of FLAC metadata block headers that starts just after the "fLaC" marker,
// checking that each block's 24-bit length lands exactly on the next header and that the last
// block's length lands on an audio frame's sync code or on `end`. The loop keeps the block before
// as a Block, so that when what it reaches is no valid header, the blame goes to the length that
// led there. An empty string means the chain holds together. It is also empty when the very first
// header is unreadable or wrong, since no earlier length led there.
constexpr unsigned StreamInfoType = 0;
constexpr unsigned LastKnownType = 6; // PICTURE
constexpr qint64 StreamInfoLength = 34;

QString blockName(unsigned type)
{
    switch (type) {
    case 0:
        return QStringLiteral("STREAMINFO block");
    case 1:
        return QStringLiteral("padding");
    case 2:
        return QStringLiteral("application block");
    case 3:
        return QStringLiteral("seek table");
    case 4:
        return QStringLiteral("tag block");
    case 5:
        return QStringLiteral("cue sheet block");
    default:
        // Only type 6 reaches here: types above LastKnownType are turned away before any block is
        // named.
        return QStringLiteral("picture block");
    }
}

struct Block
{
    int number = 0; // from 1
    unsigned type = 0;
    qint64 at = 0; // its header's first byte
    qint64 length = 0;
    bool last = false;

    // "its tag block (metadata block 2, at byte 42)"
    QString named() const
    {
        return QStringLiteral("its ") + blockName(type) + QStringLiteral(" (metadata block ") +
               QString::number(number) + QStringLiteral(", at byte ") + QString::number(at) + u')';
    }
    QString lengthIsWrong(const char *found) const
    {
        return QStringLiteral("the length of ") + named() + QStringLiteral(", ") +
               QString::number(length) + QStringLiteral(" bytes, is wrong: ") +
               QLatin1String(found);
    }
};

} // namespace

QString blockLengthDamage(int fd, qint64 streamStart, qint64 end)
{
    Block before;
    // Begins 4 bytes past streamStart, after the "fLaC" marker; the loop leaves only through one
    // of its returns.
    for (qint64 at = streamStart + 4;;) {
        unsigned char header[4] = {};
        Block block;
        block.number = before.number + 1;
        block.at = at;
        // What lies where a block should start is no block header: the length
        // of the one before led there. (Block types past PICTURE are reserved;
        // a real file has none.)
        const bool read = at + 4 <= end && readFullyAt(fd, header, 4, at);
        block.type = header[0] & 0x7f;
        // STREAMINFO must be block 1 and no other: a second block of type 0, or a first block of
        // another type, counts as no header at all.
        if (!read || block.type > LastKnownType ||
            (block.type == StreamInfoType) != (block.number == 1)) {
            // There is no earlier length to blame, so no length damage is reported.
            if (before.number == 0)
                return QString();
            return before.lengthIsWrong(read ? "no metadata block starts after it"
                                             : "the file ends where the next block would start");
        }
        block.last = header[0] & 0x80;
        // A 24-bit big-endian count from header bytes 1..3, so at most 16777215.
        block.length = (qint64(header[1]) << 16) | (qint64(header[2]) << 8) | header[3];
        if (block.type == StreamInfoType && block.length != StreamInfoLength)
            return block.named() + QStringLiteral(" gives a length of ") +
                   QString::number(block.length) + QStringLiteral(" bytes, not 34");
        // For example, STREAMINFO at byte 4 with length 34 gives next = 42, where block 2 must
        // start.
        const qint64 next = at + 4 + block.length;
        if (next > end)
            return block.named() + QStringLiteral(" claims ") + QString::number(block.length) +
                   QStringLiteral(
                       " bytes, more than the file holds: the length is wrong or the file "
                       "is cut short");
        if (block.last) {
            // A frame starts with its sync code: 0xFFF8 or 0xFFF9.
            unsigned char sync[2];
            // Reaching `end` exactly (metadata and no frames) is accepted; masking with 0xfe lets
            // both 0xF8 and 0xF9 pass.
            if (next == end ||
                (readFullyAt(fd, sync, 2, next) && sync[0] == 0xff && (sync[1] & 0xfe) == 0xf8))
                return QString();
            return block.lengthIsWrong("no audio frame starts after it");
        }
        before = block;
        at = next;
    }
}

} // namespace tessaline
