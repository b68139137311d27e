// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/format.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaline {

// A file's VORBIS_COMMENT block as far as it can be read. libFLAC's decoder
// keeps the comments before a damage and its metadata reader drops them all,
// so both ways of cutting take a damaged block's tags from here instead, and
// the pieces carry the same tags whichever way they are cut.
struct FlacTagReading
{
    bool found = false; // the file has a tag block
    QByteArray vendor;
    QList<QByteArray> comments; // the whole comments, in the block's order
    // Empty: the block is sound. Else what is wrong with it and what the
    // pieces carry, in words.
    QString damage;
    qint64 offset = -1; // where the block's data starts in the file
    qint64 length = 0;  // the data's length as the block's header gives it
};

// The damages said, in order, without the empty ones.
QString joinedDamage(const QStringList &damages);

// Reads the data of a VORBIS_COMMENT block.
FlacTagReading readTagBlock(const QByteArray &data);

// Finds the first VORBIS_COMMENT block of the stream whose "fLaC" is at
// `streamStart` in `fd` and reads it; nothing is read at or past `end`.
FlacTagReading readFlacTags(int fd, qint64 streamStart, qint64 end);
// The same for the FLAC file at `path` (nothing found: not readable as FLAC).
FlacTagReading readFlacTags(const QString &path);

// Shows libFLAC's decoder a damaged block as a sound one of the same length
// (no comments, all of it the encoder's name) in `count` bytes read at
// `position`: the decoder loses its way in some damaged blocks and then
// cannot read the audio after them. Its tags are taken from `tags` anyway.
void hideDamagedTags(FLAC__byte *buffer, qint64 position, qint64 count, const FlacTagReading &tags);

// With a damaged block: puts a block of what `reading` holds in place of the
// VORBIS_COMMENT in `kept` (or first, when libFLAC left none). A sound block
// leaves `kept` as it is. False when out of memory.
bool keepReadableTags(const FlacTagReading &reading, QList<FLAC__StreamMetadata *> &kept);

} // namespace tessaline
