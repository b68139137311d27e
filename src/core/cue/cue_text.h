// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of a cue sheet from its bytes: UTF-8 (with or without a byte
// order mark) and UTF-16 with one are taken as they are; anything else is
// recognised by libuchardet (Windows-1252, Windows-1251, Shift-JIS, ...) and
// converted by Qt, or by iconv where Qt does not know the character set.

#include "core/base/failure.h"

#include <QByteArray>
#include <QString>

namespace tessaline {

struct CueText
{
    QString text;
    QString charset; // what the bytes were read as, e.g. "UTF-8", "WINDOWS-1252"
    Failure failure; // the bytes could not be read as text
    bool ok() const { return !failure; }
};

// `charset` non-empty: the bytes are read as that character set, whatever
// they look like.
CueText decodeCueText(const QByteArray &bytes, const QString &charset = QString());

// True when iconv or Qt can convert from `charset`.
bool isKnownCharset(const QString &charset);

} // namespace tessaline
