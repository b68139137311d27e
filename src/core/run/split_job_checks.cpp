// SPDX-License-Identifier: GPL-3.0-or-later
// What a piece of the run must pass: its name, that it does not land on the
// pieces of another file of the same name, and that ffmpeg's piece holds the
// audio planned for it.

#include "core/files/file_ops.h"
#include "core/run/split_job_p.h"
#include "core/timing/split_timing.h"
#include "core/tools/audio_probe.h"

namespace tessaline {

QString SplitJob::Private::piecePath(const QString &folder, qint64 number) const
{
    const bool bare = !fileNamePart(input).contains(u'.') && !pieceExtension.isEmpty();
    return normalizedPath(folder + u'/' +
                          fileNamePart(defaultPieceName(
                              bare ? input + u'.' + pieceExtension : input, number, pieceCount)));
}

Failure SplitJob::Private::sameNameClash(const QString &folder) const
{
    // Pieces are numbered from 1 in every file, so the numbers written so far
    // are the only ones another file's pieces can hold.
    const QString self = pathKeys(input).constLast();
    for (qint64 number = 1; number <= mostPieces; ++number) {
        for (const QString &key : pathKeys(piecePath(folder, number))) {
            const auto earlier = madeFrom.constFind(key);
            if (earlier != madeFrom.constEnd() && *earlier != self)
                return Failure(FailureKind::Protected,
                               QStringLiteral("not split: its piece ") +
                                   fileNamePart(piecePath(folder, number)) +
                                   QStringLiteral(" would replace the piece made from ") +
                                   *earlier +
                                   QStringLiteral(" (a file of the same name from another "
                                                  "folder), so none of its pieces were written"));
        }
    }
    return Failure();
}

Failure SplitJob::Private::pieceCheck(bool *nothingToWrite) const
{
    const Result<AudioProbe> probed = probeAudio(probeTool, partialPath);
    const AudioProbe made = probed.valueOr(AudioProbe());
    const qint64 start = piece * interval;
    const double planned = qMin(double(interval), duration - double(start));
    // Copied packets are cut at their edges: a piece may gain or lose up to a
    // packet at each of its two cuts (a Vorbis stream's first packet also
    // decodes to nothing), and where the codec's delay puts those edges is
    // known only up to the delay.
    const double slack =
        2 * qMax(audio.longestPacket, made.longestPacket) + qAbs(audio.startTime) + 1e-6;
    const bool lossless = EncoderTool::isLossless(audio.codec);
    // The encoder's padding after the last cut is no piece of its own.
    *nothingToWrite = !lossless && planned <= slack && (!probed || made.samples == 0);
    if (*nothingToWrite)
        return Failure();
    if (!probed)
        return Failure(probed.failure().kind, QStringLiteral("the written piece was checked and ") +
                                                  probed.failure().text +
                                                  QStringLiteral("; it was removed"));
    QString found;
    if (lossless) {
        const qint64 plannedSamples =
            qMin(interval * audio.sampleRate, audio.samples - start * audio.sampleRate);
        if (made.samples != plannedSamples)
            found = QString::number(made.samples) + QStringLiteral(" samples, not the planned ") +
                    QString::number(plannedSamples);
    } else {
        if (qAbs(made.seconds - planned) > slack)
            found = QString::number(made.seconds, 'f', 3) +
                    QStringLiteral(" s of audio, not the planned ") +
                    QString::number(planned, 'f', 3) + QStringLiteral(" s");
    }
    if (found.isEmpty())
        return Failure();
    return Failure(FailureKind::Writing,
                   QStringLiteral("the written piece holds ") + found +
                       QStringLiteral(" (is the disk full?); it was removed"));
}

} // namespace tessaline
