// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/format/flac_stream_info.h"
#include "core/flac/format/flac_header.h"

#include <QFile>

namespace tessaline {

namespace {

// STREAMINFO's data is 34 bytes; a longer block is read only for its first 34.
constexpr int StreamInfoLength = 34;

quint32 syncsafe(const uchar *b)
{
    return (quint32(b[0] & 0x7f) << 21) | (quint32(b[1] & 0x7f) << 14) |
           (quint32(b[2] & 0x7f) << 7) | quint32(b[3] & 0x7f);
}

// Bytes 0–9 hold block and frame sizes, not read here; then come 20 bits of sample rate, 3 of
// channels less one, 5 of bits per sample less one, 36 of total samples, and 16 bytes of MD5.
FlacStreamInfo parseStreamInfo(const uchar *d)
{
    FlacStreamInfo info;
    // 44100 Hz is 0x0AC44: d[10] = 0x0A, d[11] = 0xC4, and the high nibble of d[12] is 4.
    info.sampleRate = (quint32(d[10]) << 12) | (quint32(d[11]) << 4) | (d[12] >> 4);
    info.channels = ((d[12] >> 1) & 0x07) + 1;
    info.bitsPerSample = (((d[12] & 0x01) << 4) | (d[13] >> 4)) + 1;
    info.totalSamples = (quint64(d[13] & 0x0f) << 32) | (quint64(d[14]) << 24) |
                        (quint64(d[15]) << 16) | (quint64(d[16]) << 8) | quint64(d[17]);
    // An MD5 of all zeros means the encoder did not set one.
    for (int i = 18; i < StreamInfoLength; ++i)
        info.md5Set = info.md5Set || d[i] != 0;
    info.valid = info.sampleRate > 0;
    return info;
}

} // namespace

FlacHeader readFlacHeader(const QString &path)
{
    FlacHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        header.failure = Failure(FailureKind::Unreadable,
                                 QStringLiteral("cannot be opened: ") + file.errorString());
        return header;
    }
    // Set now so that each return from the tag walk or the marker check carries it; success clears
    // it at the end.
    header.failure = Failure(FailureKind::Unreadable, QStringLiteral("not a FLAC stream"));
    qint64 pos = 0;
    uchar b[10];
    // Taggers sometimes put one ID3v2 tag (or several) before the stream.
    for (;;) {
        if (!file.seek(pos) || file.read(reinterpret_cast<char *>(b), 10) != 10)
            return header;
        if (b[0] != 'I' || b[1] != 'D' || b[2] != '3')
            break;
        pos += 10 + qint64(syncsafe(b + 6)) + ((b[5] & 0x10) ? 10 : 0);
    }
    if (b[0] != 'f' || b[1] != 'L' || b[2] != 'a' || b[3] != 'C')
        return header;
    // b[4..7] is the first metadata block's header, which must be a STREAMINFO (type 0) of at
    // least 34 bytes.
    const int blockType = b[4] & 0x7f;
    const int blockLength = (b[5] << 16) | (b[6] << 8) | b[7];
    if (blockType != 0 || blockLength < StreamInfoLength) {
        header.failure = Failure(FailureKind::Unreadable,
                                 QStringLiteral("its FLAC header is damaged (no STREAMINFO)"));
        return header;
    }
    uchar data[StreamInfoLength];
    // Its data follows the four marker bytes and the four header bytes.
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
    // The failure is dropped: an unreadable file gives valid false.
    return readFlacHeader(path).info;
}

bool isFlacStream(const QString &path)
{
    return readFlacStreamInfo(path).valid;
}

} // namespace tessaline
