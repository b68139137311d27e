// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/piece_tags.h"

#include <FLAC/metadata.h>
#include <QByteArray>
#include <cstring>

namespace tessaline {

namespace {

// entry_from_name_value_pair allocates the "NAME=value" entry; copy false hands those bytes to the
// block, so they are not freed here.
bool append(FLAC__StreamMetadata *block, const QByteArray &name, const QByteArray &value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name.constData(),
                                                                        value.constData()))
        return false;
    // Ownership of the entry's bytes passes to the block.
    return FLAC__metadata_object_vorbiscomment_append_comment(block, entry, false);
}

} // namespace

FLAC__StreamMetadata *numberedComment(const FLAC__StreamMetadata *original, qint64 number,
                                      qint64 count, const QString &fallbackTitle)
{
    // A clone keeps every field of `original`, its vendor among them, and is this function's to
    // delete until it is returned.
    FLAC__StreamMetadata *block =
        original ? FLAC__metadata_object_clone(original)
                 : FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!block)
        return nullptr;
    // For number 3 of 12: " (3/12)".
    const QByteArray suffix = QStringLiteral(" (%1/%2)").arg(number).arg(count).toUtf8();
    // remove_entries_matching gives -1 only on failure, else how many it removed, zero included.
    bool ok =
        FLAC__metadata_object_vorbiscomment_remove_entries_matching(block, "TRACKNUMBER") >= 0 &&
        FLAC__metadata_object_vorbiscomment_remove_entries_matching(block, "TRACKTOTAL") >= 0;
    bool titled = false;
    auto &comment = block->data.vorbis_comment;
    for (FLAC__uint32 i = 0; ok && i < comment.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry &entry = comment.comments[i];
        const QByteArray text(reinterpret_cast<const char *>(entry.entry), int(entry.length));
        // An entry with no '=' has no name and is passed over.
        const qsizetype equals = text.indexOf('=');
        // Names compare in upper case, so "title=" matches too.
        if (equals < 0 || text.left(equals).toUpper() != "TITLE")
            continue;
        titled = true;
        // "TITLE=Side A" becomes "TITLE=Side A (3/12)"; every TITLE entry gets it.
        const QByteArray changed = text + suffix;
        FLAC__StreamMetadata_VorbisComment_Entry replacement;
        replacement.length = FLAC__uint32(changed.size());
        replacement.entry = reinterpret_cast<FLAC__byte *>(const_cast<char *>(changed.constData()));
        // copy true, since `changed` is freed at the end of this pass.
        ok = FLAC__metadata_object_vorbiscomment_set_comment(block, i, replacement, true);
    }
    // Added after the titles are changed, so a fallback TITLE never gets the suffix: no TITLE,
    // number 3 of 12 and fallback "Track" give TITLE=Track, TRACKNUMBER=3, TRACKTOTAL=12.
    ok = ok && (titled || append(block, "TITLE", fallbackTitle.toUtf8())) &&
         append(block, "TRACKNUMBER", QByteArray::number(number)) &&
         append(block, "TRACKTOTAL", QByteArray::number(count));
    // Any failing step deletes the block, so the caller gets null and never a half-changed block.
    if (!ok) {
        FLAC__metadata_object_delete(block);
        return nullptr;
    }
    return block;
}

FLAC__StreamMetadata *taggedComment(const FLAC__StreamMetadata *original, const QString &title,
                                    const QList<QPair<QString, QString>> &fields)
{
    FLAC__StreamMetadata *block =
        original ? FLAC__metadata_object_clone(original)
                 : FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!block)
        return nullptr;
    QList<QPair<QString, QString>> all;
    // An empty title leaves the input's TITLE fields as they are.
    if (!title.isEmpty())
        all.append({QStringLiteral("TITLE"), title});
    all.append(fields);
    bool ok = true;
    // Every old field goes first, so that a name given twice keeps both values.
    for (const auto &field : all)
        ok = ok && FLAC__metadata_object_vorbiscomment_remove_entries_matching(
                       block, field.first.toLatin1().constData()) >= 0;
    // Adds after every removal: ARTIST=A and ARTIST=B in `fields` both stay, where removing
    // between the two adds would drop A; an empty value is skipped, so its name is only removed.
    for (const auto &field : all)
        ok = ok && (field.second.isEmpty() ||
                    append(block, field.first.toLatin1(), field.second.toUtf8()));
    if (!ok) {
        FLAC__metadata_object_delete(block);
        return nullptr;
    }
    return block;
}

} // namespace tessaline
