// SPDX-License-Identifier: GPL-3.0-or-later
// The copy cutter end to end on a small stream (either form of
// fuzz_support.h), into pieces of one second, with MD5s or without (the
// stream's length, even or odd, decides): no crash, no read out of bounds, and
// where the cut reports success and libFLAC decodes the input without an
// error, the pieces joined decode with libFLAC to exactly the same samples.

#include "fuzz_support.h"

#include "core/flac/flac_cutter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessaline;
using fuzzing::Bytes;

namespace {

Bytes readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::Stream s;
    if (!fuzzing::readStream(data, size, &s) || s.channels > 8)
        return 0;
    static QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("input.flac"));
    const QString pieces = folder.filePath(QStringLiteral("pieces"));
    QDir(pieces).removeRecursively();
    QDir().mkpath(pieces);
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(s.bytes.data()), qint64(s.bytes.size())) !=
                qint64(s.bytes.size()))
            return 0;
    }
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = 1;
    request.copyFrames = true;
    request.computeMd5 = s.bytes.size() % 2 == 0;
    request.piecePath = [pieces](qint64 n) -> QString {
        return pieces + QStringLiteral("/piece-%1.flac").arg(n, 4, 10, QLatin1Char('0'));
    };
    request.protectedPaths = {input};
    const std::atomic<bool> stop{false};
    const FlacCutResult result = cutFlac(request, nullptr, &stop);
    if (!result.fileError.isEmpty() || result.piecesFailed() > 0 || result.pieces.isEmpty())
        return 0;

    const unsigned width = (s.bits + 7) / 8;
    const fuzzing::LibFlacDecode whole =
        fuzzing::decodeWithLibFlac(s.bytes.data(), s.bytes.size(), width);
    // libFLAC also fails on what the cutter rightly passes over (bytes after
    // the announced end); without MD5s only the frames' CRCs are checked.
    if (!whole.ok)
        return 0;
    Bytes joined;
    for (const FlacCutResult::Piece &piece : result.pieces) {
        const Bytes bytes = readFile(piece.path);
        const fuzzing::LibFlacDecode d =
            fuzzing::decodeWithLibFlac(bytes.data(), bytes.size(), width);
        if (!d.ok)
            fuzzing::fault("libFLAC rejects a piece of a successful cut");
        joined.insert(joined.end(), d.audio.begin(), d.audio.end());
    }
    if (joined != whole.audio)
        fuzzing::fault("the pieces joined differ from the input's audio");
    return 0;
}
