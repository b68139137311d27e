// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/format.h>
#include <QList>
#include <QPair>
#include <QString>

namespace tessaline {

// The VORBIS_COMMENT of a numbered piece: the input's fields (from
// `original`, which may be null) with TRACKNUMBER=number, TRACKTOTAL=count,
// and " (number/count)" added to every TITLE, or TITLE=`fallbackTitle` when
// there is none. A new block the caller deletes; null
// when out of memory.
FLAC__StreamMetadata *numberedComment(const FLAC__StreamMetadata *original, qint64 number,
                                      qint64 count, const QString &fallbackTitle);

// The VORBIS_COMMENT of a piece with its own fields over the input's (from
// `original`, which may be null): TITLE=`title` unless it is empty, then
// each of `fields` in place of every field of the same name (in any case)
// the input carries; an empty value only removes them. A new block the caller
// deletes; null when out of memory.
FLAC__StreamMetadata *taggedComment(const FLAC__StreamMetadata *original, const QString &title,
                                    const QList<QPair<QString, QString>> &fields);

} // namespace tessaline
