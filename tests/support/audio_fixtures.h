// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small real audio files for the engine's tests, made with the installed ffmpeg.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace fixtures {

// Empty when ffmpeg is not on PATH; runTool then returns false, because a process that never
// starts makes waitForFinished return false.
inline QString ffmpegPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// True only on a normal exit with code 0, with no time limit; a crash or a tool that cannot start
// gives false. Standard output goes to `out` after any normal exit, even with a non-zero code.
inline bool runTool(const QString &tool, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    // Standard input comes from the null device, so a tool that waits for input ends at once
    // instead of blocking the test.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitCode() == 0;
}

inline bool ffmpeg(const QStringList &arguments, QByteArray *out = nullptr)
{
    // The fixed options come first: no reading of stdin, only errors logged, and -y overwrites an
    // existing output without asking.
    return runTool(ffmpegPath(), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments,
                   out);
}

// A sine tone of `seconds`, tagged with `title`.
inline bool makeTone(const QString &path, double seconds, const QString &title = "Tone",
                     int rate = 44100)
{
    // The lavfi sine source gives a 440 Hz tone at `rate` samples per second lasting `seconds`;
    // the extension of `path` picks the format.
    return ffmpeg({"-f", "lavfi", "-i",
                   QStringLiteral("sine=f=440:r=%1:d=%2").arg(rate).arg(seconds), "-metadata",
                   "title=" + title, path});
}

// A 32x32 picture in the format its extension names (png, jpg, gif).
inline bool makePicture(const QString &path, const QString &colour = "red")
{
    return ffmpeg({"-f", "lavfi", "-i", "color=" + colour + ":s=32x32", "-frames:v", "1", path});
}

// Both inputs are mapped whole and copied without re-encoding; the attached_pic disposition makes
// the picture cover art rather than a video track.
inline bool attachCover(const QString &audio, const QString &picture, const QString &out)
{
    return ffmpeg({"-i", audio, "-i", picture, "-map", "0", "-map", "1", "-c:a", "copy", "-c:v",
                   "copy", "-disposition:v", "attached_pic", out});
}

// ffmpeg will not put a GIF into a FLAC file, but FLAC allows any picture:
// write the PICTURE block by hand, after STREAMINFO.
inline bool attachGifByHand(const QString &audio, const QString &gif, const QString &out)
{
    QFile in(audio), picture(gif), target(out);
    if (!in.open(QIODevice::ReadOnly) || !picture.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    const QByteArray image = picture.readAll();
    if (!data.startsWith("fLaC"))
        return false;
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToBigEndian(v, b.data());
        return b;
    };
    QList<QPair<int, QByteArray>> blocks;
    qsizetype pos = 4;
    // Walks the block headers: one byte with the last-block flag in its top bit and the type
    // below, then a 24-bit big-endian length. `pos` ends at the first audio frame.
    for (bool last = false; !last;) {
        const auto header = quint8(data.at(pos));
        last = header & 0x80;
        const int length = (quint8(data.at(pos + 1)) << 16) | (quint8(data.at(pos + 2)) << 8) |
                           quint8(data.at(pos + 3));
        blocks.append({header & 0x7f, data.mid(pos + 4, length)});
        pos += 4 + length;
    }
    const QByteArray mime = "image/gif";
    // The PICTURE layout: type 3 (front cover), the MIME type's length and text, an empty
    // description, width and height 32, depth 8, no palette colours, then the image's length and
    // bytes.
    const QByteArray block = be32(3) + be32(quint32(mime.size())) + mime + be32(0) + be32(32) +
                             be32(32) + be32(8) + be32(0) + be32(quint32(image.size())) + image;
    // Index 1 puts the picture right after STREAMINFO, which FLAC requires to stay first.
    blocks.insert(1, {6, block});
    QByteArray result = "fLaC";
    // Every header is rebuilt so that only the final block has the last-block flag, and its top
    // length byte is dropped to fit the 24-bit field.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const bool last = i == blocks.size() - 1;
        result += char(blocks.at(i).first | (last ? 0x80 : 0));
        result += be32(quint32(blocks.at(i).second.size())).mid(1);
        result += blocks.at(i).second;
    }
    result += data.mid(pos);
    return target.open(QIODevice::WriteOnly) && target.write(result) == result.size();
}

// The decoded audio as 16-bit samples.
inline QByteArray pcm(const QString &path)
{
    QByteArray out;
    // -map 0:a leaves any cover out and "-" sends raw samples to standard output; on failure the
    // fixed text replaces the samples, so a comparison shows it.
    if (!ffmpeg({"-i", path, "-map", "0:a", "-f", "s16le", "-"}, &out))
        return QByteArray("<undecodable>");
    return out;
}

// The attached picture's bytes, exactly as stored; empty when there is none.
inline QByteArray pictureBytes(const QString &path)
{
    QByteArray out;
    // The "?" makes the video stream optional, so a file without a picture is no error; the return
    // value is ignored, and `out` stays empty when nothing was written.
    ffmpeg({"-i", path, "-map", "0:v?", "-c", "copy", "-f", "rawvideo", "-"}, &out);
    return out;
}

inline QString titleTag(const QString &path)
{
    QByteArray out;
    // ffprobe prints only the title's value, with no section wrapper and no key; trimming drops
    // the newline.
    runTool(QStandardPaths::findExecutable("ffprobe"),
            {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1", path},
            &out);
    return QString::fromUtf8(out).trimmed();
}

inline QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so names starting with a dot appear; folders are not. The list
    // is sorted by name.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace fixtures
