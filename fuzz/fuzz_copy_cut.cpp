// SPDX-License-Identifier: GPL-3.0-or-later
// The copy cutter end to end on a small stream (either form of
// fuzz_support.h), into pieces of one second, with MD5s or without (the
// stream's length, even or odd, decides): no crash, no read out of bounds, and
// the cut's report holds: the pieces written decode with libFLAC (with MD5s,
// or where libFLAC decodes the input without an error) to the input's audio
// as libFLAC decodes it, as far as they go; all of it where the cut read to
// the end; and a "verified" cut's pieces carry the audio the header's MD5
// names.

#include "fuzz_support.h"

#include "core/flac/flac_cutter.h"

#include <QCryptographicHash>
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

    const unsigned width = (s.bits + 7) / 8;
    const fuzzing::LibFlacDecode decoded =
        fuzzing::decodeWithLibFlac(s.bytes.data(), s.bytes.size(), width);

    // The pieces written, in order, up to the first that failed.
    Bytes joined;
    qint64 next = 1;
    for (const FlacCutResult::Piece &piece : result.pieces) {
        if (piece.number != next++ || piece.failure)
            break;
        const Bytes bytes = readFile(piece.path);
        const fuzzing::LibFlacDecode d =
            fuzzing::decodeWithLibFlac(bytes.data(), bytes.size(), width);
        if (d.ok) {
            joined.insert(joined.end(), d.audio.begin(), d.audio.end());
            continue;
        }
        // Without MD5s nothing but the frames' CRCs is checked: a frame whose
        // CRC-16 comes out right is copied whole, though bytes follow its
        // audio or its audio runs past it (damage libFLAC sees in the input
        // too).
        if (!request.computeMd5 && !decoded.ok)
            return 0;
        fuzzing::fault("libFLAC rejects a piece the cut reports written");
    }
    // A cut that read to the end and wrote every piece.
    const bool whole =
        result.check != FlacCutResult::Check::NotChecked && result.piecesFailed() == 0;
    // "Verified": the pieces' audio is the one the header's MD5 names.
    if (whole && result.check == FlacCutResult::Check::Verified) {
        const QByteArray md5 = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char *>(joined.data()), qsizetype(joined.size())),
            QCryptographicHash::Md5);
        if (md5 != QByteArray(reinterpret_cast<const char *>(s.bytes.data()) + 8 + 18, 16))
            fuzzing::fault("the cut says verified, but the pieces' audio has another MD5");
    }

    // libFLAC's audio before its first error is the stream's: the pieces hold
    // it as far as they go, and all of it when the cut read to the end (libFLAC
    // also fails on what the cutter rightly passes over: bytes after the
    // announced end). Where libFLAC decodes the input without an error, a cut
    // that read to the end holds exactly its audio, whatever the cut notes
    // about the input (an MD5 that does not match, a length the header
    // claims).
    const std::size_t common = std::min(decoded.beforeError, joined.size());
    if (!std::equal(joined.begin(), joined.begin() + std::ptrdiff_t(common), decoded.audio.begin()))
        fuzzing::fault("the pieces differ from libFLAC's decode of the input");
    if (whole && joined.size() < decoded.beforeError)
        fuzzing::fault("a cut that read to the end holds less than libFLAC decodes");
    if (whole && decoded.ok && joined != decoded.audio)
        fuzzing::fault("the pieces joined differ from the input's audio");
    return 0;
}
