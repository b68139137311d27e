// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tessaline {

namespace {

// CD frames a second, unsigned for the sums with sample counts.
constexpr quint64 FramesPerSecond = 75;

// A cue sheet's strings have no escapes: a double quote would end one.
QString quoted(QString text)
{
    // Double quotes become single ones and line breaks spaces, so a title stays one quoted string
    // on one line: He said "hi" is written as "He said 'hi'".
    text.replace(u'"', u'\'');
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return u'"' + text + u'"';
}

} // namespace

QString cueFrameTime(quint64 sample, unsigned rate, bool *exact)
{
    const quint64 scaled = sample * FramesPerSecond;
    // Nearest frame, halves up: sample 1000 at 44100 Hz is 75000 / 44100 = 1.7 frames, written
    // 00:00:02 and not exact; a zero rate gives 00:00:00.
    quint64 frame = rate ? (scaled + rate / 2) / rate : 0;
    if (exact)
        *exact = rate && scaled % rate == 0;
    const quint64 frames = frame % FramesPerSecond;
    // Minutes are not carried into hours, so past 99 minutes the field grows to three digits.
    frame /= FramesPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(frame / 60, 2, 10, QLatin1Char('0'))
        .arg(frame % 60, 2, 10, QLatin1Char('0'))
        .arg(frames, 2, 10, QLatin1Char('0'));
}

QString cueSheetText(const QString &audioPath, const QString &sheetFolder, unsigned rate,
                     const std::vector<CuePieceOut> &pieces)
{
    const QFileInfo audio(audioPath);
    // The absolute paths are compared as written, without resolving links.
    const bool beside = QDir(sheetFolder).absolutePath() == audio.absolutePath();
    QString text = QStringLiteral("FILE %1 WAVE\n")
                       .arg(quoted(beside ? audio.fileName() : audio.absoluteFilePath()));
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const CuePieceOut &piece = pieces[k];
        bool exact = false;
        const QString time = cueFrameTime(piece.start, rate, &exact);
        // TRACK numbers are the pieces' positions counted from 01, not any number the pieces had
        // before.
        text += QStringLiteral("  TRACK %1 AUDIO\n").arg(k + 1, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("    TITLE %1\n").arg(quoted(piece.title));
        // The REM SAMPLE line is written only for a start off the frame grid, above its INDEX 01.
        if (!exact)
            text += QStringLiteral("    REM SAMPLE %1\n").arg(piece.start);
        text += QStringLiteral("    INDEX 01 %1\n").arg(time);
    }
    return text;
}

Failure writeCueSheet(const QString &cuePath, const QString &audioPath, unsigned rate,
                      const std::vector<CuePieceOut> &pieces, bool replace)
{
    const QFileInfo target(cuePath);
    // A dangling link counts as a file already there.
    if (!replace && (target.exists() || target.isSymLink()))
        return Failure(FailureKind::Exists,
                       QStringLiteral("%1 is already there; it is not replaced").arg(cuePath));
    const QByteArray bytes = cueSheetText(audioPath, target.absolutePath(), rate, pieces).toUtf8();
    QSaveFile file(cuePath);
    // Complete or not at all: a half-written sheet never shows.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Failure(FailureKind::Writing,
                       QStringLiteral("%1 cannot be written: %2").arg(cuePath, file.errorString()));
    return Failure();
}

} // namespace tessaline
