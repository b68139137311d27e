// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_stream_info.h"
#include "core/files/special_file.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_marker.h"

#include <QFile>

namespace tessaline {

namespace {

constexpr int StreamInfoLength = 34;

FlacStreamInfo parseStreamInfo(const uchar *d)
{
    FlacStreamInfo info;
    info.sampleRate = (quint32(d[10]) << 12) | (quint32(d[11]) << 4) | (d[12] >> 4);
    info.channels = ((d[12] >> 1) & 0x07) + 1;
    info.bitsPerSample = (((d[12] & 0x01) << 4) | (d[13] >> 4)) + 1;
    info.totalSamples = (quint64(d[13] & 0x0f) << 32) | (quint64(d[14]) << 24) |
                        (quint64(d[15]) << 16) | (quint64(d[16]) << 8) | quint64(d[17]);
    for (int i = 18; i < StreamInfoLength; ++i)
        info.md5Set = info.md5Set || d[i] != 0;
    info.valid = info.sampleRate > 0;
    return info;
}

} // namespace

FlacHeader readFlacHeader(const QString &path)
{
    FlacHeader header;
    // Never opened: reading a FIFO or a device could wait for ever.
    if (const Failure special = specialFileRefusal(path)) {
        header.failure =
            Failure(FailureKind::Unreadable, QStringLiteral("cannot be read: ") + special.text);
        return header;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        header.failure = Failure(FailureKind::Unreadable,
                                 QStringLiteral("cannot be opened: ") + file.errorString());
        return header;
    }
    header.failure = Failure(FailureKind::Unreadable, QStringLiteral("not a FLAC stream"));
    const qint64 pos = findFlacMarker(file);
    uchar b[8];
    if (pos < 0 || !file.seek(pos) || file.read(reinterpret_cast<char *>(b), 8) != 8)
        return header;
    const int blockType = b[4] & 0x7f;
    const int blockLength = (b[5] << 16) | (b[6] << 8) | b[7];
    if (blockType != 0 || blockLength < StreamInfoLength) {
        header.failure = Failure(FailureKind::Unreadable,
                                 QStringLiteral("its FLAC header is damaged (no STREAMINFO)"));
        return header;
    }
    uchar data[StreamInfoLength];
    if (!file.seek(pos + 8) ||
        file.read(reinterpret_cast<char *>(data), StreamInfoLength) != StreamInfoLength) {
        header.failure =
            Failure(FailureKind::Unreadable, QStringLiteral("its FLAC header is cut short"));
        return header;
    }
    header.info = parseStreamInfo(data);
    if (!header.info.valid) {
        header.failure = Failure(FailureKind::Unreadable,
                                 QStringLiteral("its FLAC header gives no sample rate"));
        return header;
    }
    header.streamInfoOffset = pos + 8;
    header.failure = Failure();
    return header;
}

FlacStreamInfo readFlacStreamInfo(const QString &path)
{
    return readFlacHeader(path).info;
}

bool isFlacStream(const QString &path)
{
    return readFlacStreamInfo(path).valid;
}

} // namespace tessaline
