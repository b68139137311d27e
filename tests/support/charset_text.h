// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text in another character set, by glibc's iconv: what a ripper on Windows
// or an old Japanese program writes.

#include <QByteArray>
#include <QString>
#include <iconv.h>

namespace fixtures {

// `text` in `charset` (an iconv name); empty when iconv cannot write it.
inline QByteArray encoded(const QString &text, const char *charset)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray out(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *to = out.data();
    size_t toLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return QByteArray();
    out.truncate(out.size() - qsizetype(toLeft));
    return out;
}

} // namespace fixtures
