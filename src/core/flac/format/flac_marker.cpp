// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_marker.h"

#include "core/files/special_file.h"

#include <QFile>

namespace tessaline {

namespace {

// An ID3v2 size is four bytes of seven bits each, with the high bits ignored: bytes 00 00 02 01
// give 2·128 + 1 = 257.
quint32 syncsafe(const uchar *b)
{
    return (quint32(b[0] & 0x7f) << 21) | (quint32(b[1] & 0x7f) << 14) |
           (quint32(b[2] & 0x7f) << 7) | quint32(b[3] & 0x7f);
}

} // namespace

qint64 findFlacMarker(QFile &file)
{
    qint64 pos = 0;
    uchar b[10];
    for (;;) {
        if (!file.seek(pos) || file.read(reinterpret_cast<char *>(b), 10) != 10)
            return -1;
        if (b[0] != 'I' || b[1] != 'D' || b[2] != '3')
            break;
        // Skips the 10-byte header, the body and, when flag 0x10 of byte 5 is set, a 10-byte
        // footer; tags in a row are skipped one after another.
        pos += 10 + qint64(syncsafe(b + 6)) + ((b[5] & 0x10) ? 10 : 0);
    }
    if (b[0] != 'f' || b[1] != 'L' || b[2] != 'a' || b[3] != 'C')
        return -1;
    return pos;
}

bool hasFlacMarker(const QString &path)
{
    if (specialFileRefusal(path))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && findFlacMarker(file) >= 0;
}

} // namespace tessaline
