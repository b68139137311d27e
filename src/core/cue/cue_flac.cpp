// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_flac.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <memory>

namespace tessaline {

namespace {

// Lets unique_ptr free the libFLAC iterator on every return path of readFlacCueSheet, including
// the early one.
struct IteratorDeleter
{
    void operator()(FLAC__Metadata_SimpleIterator *i) const
    {
        FLAC__metadata_simple_iterator_delete(i);
    }
};
// Frees a metadata block copied out by the iterator; Block owns each block that readFlacCueSheet
// takes.
struct BlockDeleter
{
    void operator()(FLAC__StreamMetadata *b) const { FLAC__metadata_object_delete(b); }
};
using Block = std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>;

// The lead-out: 170 on a CD, 255 elsewhere.
bool isLeadOut(const FLAC__StreamMetadata_CueSheet &block, unsigned number)
{
    return number == (block.is_cd ? 170u : 255u);
}

// Returns the value of the first comment whose key, in any letter case, is CUESHEET. An entry with
// an empty key or with no '=' is passed over, and an empty string means no such comment was found.
QString commentSheet(const FLAC__StreamMetadata *tags)
{
    const auto &comment = tags->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < comment.num_comments; ++i) {
        const auto &entry = comment.comments[i];
        const QByteArray text(reinterpret_cast<const char *>(entry.entry), int(entry.length));
        const qsizetype equals = text.indexOf('=');
        if (equals > 0 && text.left(equals).toUpper() == "CUESHEET")
            return QString::fromUtf8(text.mid(equals + 1));
    }
    return QString();
}

} // namespace

CueSheet cueSheetFromBlock(const FLAC__StreamMetadata_CueSheet &block)
{
    CueSheet sheet;
    sheet.catalog = QString::fromLatin1(block.media_catalog_number).trimmed();
    sheet.files.append(QString());
    // Files get one empty name, at position 0, which stands for the FLAC itself; the block's
    // tracks all lie in that file.
    for (uint32_t t = 0; t < block.num_tracks; ++t) {
        const FLAC__StreamMetadata_CueSheet_Track &from = block.tracks[t];
        if (isLeadOut(block, from.number))
            continue;
        CueTrack track;
        track.number = from.number;
        // Type 0 is audio in the block; every other value is read as data.
        track.type = from.type == 0 ? QStringLiteral("AUDIO") : QStringLiteral("DATA");
        track.isrc = QString::fromLatin1(from.isrc).trimmed();
        if (from.pre_emphasis)
            track.flags.append(QStringLiteral("PRE"));
        for (unsigned i = 0; i < from.num_indices; ++i) {
            CueIndex index;
            index.number = from.indices[i].number;
            // Index offsets count from the track's start, so each one is added to the track's
            // offset. For example, a track at sample 441000 with an index at 588 gives 441588.
            index.samples = qint64(from.offset + from.indices[i].offset);
            track.indexes.push_back(index);
        }
        sheet.tracks.push_back(track);
    }
    return sheet;
}

FlacCueSheet readFlacCueSheet(const QString &path)
{
    FlacCueSheet result;
    // The file is opened read-only. When it cannot be opened, the result comes back with found
    // false and no failure.
    std::unique_ptr<FLAC__Metadata_SimpleIterator, IteratorDeleter> iterator(
        FLAC__metadata_simple_iterator_new());
    if (!iterator || !FLAC__metadata_simple_iterator_init(
                         iterator.get(), QFile::encodeName(path).constData(), true, false))
        return result;
    Block cueBlock;
    QString text;
    // Each block is looked at once, STREAMINFO first. Only the first CUESHEET block is kept, and
    // comment blocks are read until one of them yields sheet text.
    do {
        const FLAC__MetadataType type =
            FLAC__metadata_simple_iterator_get_block_type(iterator.get());
        if (type == FLAC__METADATA_TYPE_CUESHEET && !cueBlock)
            cueBlock.reset(FLAC__metadata_simple_iterator_get_block(iterator.get()));
        else if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && text.isEmpty()) {
            Block tags(FLAC__metadata_simple_iterator_get_block(iterator.get()));
            if (tags)
                text = commentSheet(tags.get());
        }
    } while (FLAC__metadata_simple_iterator_next(iterator.get()));

    QString textError;
    // A text made only of blanks counts as no sheet at all.
    if (!text.trimmed().isEmpty()) {
        result.found = true;
        const CueParse parsed = parseCueSheet(text);
        if (parsed.ok()) {
            result.sheet = parsed.sheet;
            // The text speaks of the file it was embedded in, whatever name it gives.
            result.sheet.files = QStringList{QString()};
            for (CueTrack &track : result.sheet.tracks)
                for (CueIndex &index : track.indexes)
                    index.file = 0;
            result.origin = QStringLiteral("its CUESHEET tag");
            return result;
        }
        textError = QStringLiteral("its CUESHEET tag, ") + parsed.failure.text;
    }
    if (cueBlock) {
        result.found = true;
        result.sheet = cueSheetFromBlock(cueBlock->data.cue_sheet);
        result.origin = QStringLiteral("its CUESHEET block");
        // A block that held only the lead-out leaves no track. Found stays true, so the sheet is
        // reported as present but unreadable.
        if (result.sheet.tracks.empty())
            result.failure = Failure(FailureKind::Unreadable,
                                     QStringLiteral("its CUESHEET block holds no track"));
        return result;
    }
    // Reached only without a block. A text that failed to parse gives found true with this
    // failure; with no text either, the result says that nothing was found.
    if (!textError.isEmpty())
        result.failure = Failure(FailureKind::Unreadable, textError);
    return result;
}

} // namespace tessaline
