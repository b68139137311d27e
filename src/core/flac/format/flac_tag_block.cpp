// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_tag_block.h"

#include "core/files/file_ops.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_input_file.h"

#include <FLAC/metadata.h>
#include <QtEndian>
#include <algorithm>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr unsigned VorbisCommentType = 4;
// Far beyond any real tag block; a larger length is damage, not tags.
constexpr qint64 LargestBlock = qint64(1) << 24;

// counted(1, "tag", "tags") gives "1 tag", counted(3, …) "3 tags".
QString counted(qint64 n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

QString carried(qsizetype held)
{
    if (held == 0)
        return QStringLiteral("the pieces carry none of its tags");
    if (held == 1)
        return QStringLiteral("the pieces carry the one that can be read");
    return QStringLiteral("the pieces carry the %1 that can be read").arg(held);
}

// With copy true libFLAC copies the bytes, so the QByteArray only lends them for the call.
bool append(FLAC__StreamMetadata *block, const QByteArray &comment)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    entry.length = FLAC__uint32(comment.size());
    entry.entry = reinterpret_cast<FLAC__byte *>(const_cast<char *>(comment.constData()));
    return FLAC__metadata_object_vorbiscomment_append_comment(block, entry, true);
}

} // namespace

// {"a", "", "b"} gives "a; b"; no damages, or only empty ones, give an empty string.
QString joinedDamage(const QStringList &damages)
{
    QStringList said;
    for (const QString &damage : damages)
        if (!damage.isEmpty())
            said << damage;
    return said.join(QStringLiteral("; "));
}

FlacTagReading readTagBlock(const QByteArray &data)
{
    FlacTagReading reading;
    // Set even for a damaged block: the block exists, whatever it holds.
    reading.found = true;
    const qint64 size = data.size();
    const auto le32 = [&data](qint64 at) {
        return qint64(qFromLittleEndian<quint32>(data.constData() + at));
    };
    // Past this check the vendor and the comment count at 4 + vendorLength both lie inside `data`;
    // a block of 4 to 7 bytes fails, since size - 8 is negative.
    if (size < 4 || le32(0) > size - 8) {
        reading.damage = QStringLiteral("its tag block is damaged: it ends inside the name of "
                                        "its encoder; ") +
                         carried(0);
        return reading;
    }
    const qint64 vendorLength = le32(0);
    reading.vendor = data.mid(4, vendorLength);
    qint64 at = 8 + vendorLength;
    const qint64 claimed = le32(at - 4);
    qint64 held = 0;
    // held counts entries whose length fits, legal or not, while comments keeps only the legal
    // ones; entries past the claimed count are not read.
    for (; held < claimed && at + 4 <= size; ++held) {
        const qint64 length = le32(at);
        // An entry that runs past the data ends the reading.
        if (length > size - at - 4)
            break;
        const QByteArray comment = data.mid(at + 4, length);
        // A comment that is no NAME=value (damage too) cannot be written again.
        if (FLAC__format_vorbiscomment_entry_is_legal(
                reinterpret_cast<const FLAC__byte *>(comment.constData()), unsigned(length)))
            reading.comments << comment;
        at += 4 + length;
    }
    // E.g. a block that claims 5, whose fourth entry overruns and one of whose three read entries
    // is not NAME=value, says "claims 5 tags and holds 3; the pieces carry the 2 that can be
    // read".
    if (held < claimed)
        reading.damage = QStringLiteral("its tag block is damaged: it claims ") +
                         counted(claimed, "tag", "tags") + QStringLiteral(" and holds ") +
                         (held == 0 ? QStringLiteral("none") : QString::number(held)) +
                         QStringLiteral("; ") + carried(reading.comments.size());
    return reading;
}

FlacTagReading readFlacTags(int fd, qint64 streamStart, qint64 end)
{
    // Metadata block headers start right after the 4-byte "fLaC".
    qint64 at = streamStart + 4;
    // Stops after the block flagged last, at `end`, or when a header cannot be read; with no tag
    // block the reading is a default one, found false and offset -1.
    for (bool last = false; !last && at + 4 <= end;) {
        unsigned char header[4];
        if (!readFullyAt(fd, reinterpret_cast<char *>(header), 4, at))
            break;
        last = header[0] & 0x80;
        const qint64 length = (qint64(header[1]) << 16) | (qint64(header[2]) << 8) | header[3];
        at += 4;
        if ((header[0] & 0x7f) == VorbisCommentType) {
            // A block that runs past the stream is read as far as it goes.
            QByteArray data(int(std::clamp<qint64>(end - at, 0, std::min(length, LargestBlock))),
                            Qt::Uninitialized);
            if (!readFullyAt(fd, data.data(), data.size(), at))
                break;
            FlacTagReading reading = readTagBlock(data);
            reading.offset = at;
            reading.length = length;
            return reading;
        }
        at += length;
    }
    return FlacTagReading();
}

FlacTagReading readFlacTags(const QString &path)
{
    const FlacHeader header = readFlacHeader(path);
    if (!header.info.valid)
        return FlacTagReading();
    // Its descriptor is closed below whether or not the walk ran.
    const FlacInputFile input = openFlacInput(path, header);
    FlacTagReading reading;
    if (!input.failure)
        reading = readFlacTags(input.fd, input.position, input.logicalEnd);
    if (input.fd >= 0)
        ::close(input.fd);
    return reading;
}

void hideDamagedTags(FLAC__byte *buffer, qint64 position, qint64 count, const FlacTagReading &tags)
{
    // Needs a damage, a known place, and room for both 4-byte fields.
    if (tags.damage.isEmpty() || tags.offset < 0 || tags.length < 8)
        return;
    // Vendor length length - 8 and a comment count of 0: 4 + (length - 8) + 4 bytes is exactly the
    // block's length, so the block parses to its end.
    uchar shown[8];
    qToLittleEndian(quint32(tags.length - 8), shown);
    qToLittleEndian(quint32(0), shown + 4);
    const qint64 fields[2] = {tags.offset, tags.offset + tags.length - 4};
    // Only bytes inside this read change, so a field split across two reads is written in two
    // parts: with offset 1000 and length 200 the fields sit at 1000 and 1196, and a read of
    // 1100..1199 gets only the count.
    for (int field = 0; field < 2; ++field)
        for (int i = 0; i < 4; ++i) {
            const qint64 at = fields[field] + i;
            if (at >= position && at < position + count)
                buffer[at - position] = shown[field * 4 + i];
        }
}

bool keepReadableTags(const FlacTagReading &reading, QList<FLAC__StreamMetadata *> &kept)
{
    if (reading.damage.isEmpty())
        return true;
    FLAC__StreamMetadata *block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!block)
        return false;
    // When the vendor is empty or fails the check, the block keeps the vendor
    // FLAC__metadata_object_new gave it.
    bool ok = true;
    // A vendor text that is not UTF-8 gives way to libFLAC's own.
    if (!reading.vendor.isEmpty() &&
        FLAC__format_vorbiscomment_entry_value_is_legal(
            reinterpret_cast<const FLAC__byte *>(reading.vendor.constData()),
            unsigned(reading.vendor.size()))) {
        FLAC__StreamMetadata_VorbisComment_Entry vendor;
        vendor.length = FLAC__uint32(reading.vendor.size());
        vendor.entry =
            reinterpret_cast<FLAC__byte *>(const_cast<char *>(reading.vendor.constData()));
        // With copy true `reading` keeps its bytes.
        ok = FLAC__metadata_object_vorbiscomment_set_vendor_string(block, vendor, true);
    }
    for (const QByteArray &comment : reading.comments)
        ok = ok && append(block, comment);
    if (!ok) {
        FLAC__metadata_object_delete(block);
        return false;
    }
    // Only the first VORBIS_COMMENT in `kept` is replaced, and the old block is deleted here.
    const auto old = std::find_if(kept.begin(), kept.end(), [](const FLAC__StreamMetadata *b) {
        return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
    });
    if (old == kept.end()) {
        kept.prepend(block);
    } else {
        FLAC__metadata_object_delete(*old);
        *old = block;
    }
    return true;
}

} // namespace tessaline
