// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/format.h>
#include <QString>

namespace tessaline {

// The VORBIS_COMMENT of a numbered piece: the input's fields (from
// `original`, which may be null) with TRACKNUMBER=number, TRACKTOTAL=count,
// and " (number/count)" added to every TITLE, or TITLE=`fallbackTitle` when
// there is none. A new block the caller deletes; null
// when out of memory.
FLAC__StreamMetadata *numberedComment(const FLAC__StreamMetadata *original, qint64 number,
                                      qint64 count, const QString &fallbackTitle);

} // namespace tessaline
