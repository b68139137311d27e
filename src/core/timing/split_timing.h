// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace tessaline {

class MessageSink;

// The interval menu: every entry begins " Split Every " (13 characters), so its
// time text starts at the 14th character. The times are kept apart from the
// captions so that nothing reads a time back out of a caption.
QStringList intervalMenuTimes();             // "0:05" ... "60:00", "X"
QStringList intervalMenuTexts();             // " Split Every 0:05" ...
constexpr int DefaultIntervalMenuIndex = 11; // " Split Every 5:00"
constexpr int IntervalTextStart = 13;        // 0-based index of the 14th character
// The menu entry whose time is asked for each file.
extern const char *const CustomIntervalEntry; // " Split Every X"
extern const char *const CustomTimePrompt;    // "Enter Time (Default = 2 hours)"
extern const char *const CustomTimeDefault;   // "120:00"

// Rounds to the nearest whole number, a half to the even neighbour.
qint64 roundHalfEven(double value);

// "5:30" -> 5.3 (minutes.seconds). Unreadable text is reported through
// `messages` with the step's line number and gives 0 (or the part it could read).
double minutesSecondsValue(const QString &text, MessageSink &messages);

// Seconds of a minutes.seconds value: 5.3 -> 330, 0.125 -> 12. Any size a
// recording can have is fine; `overflow` is set (and 0 returned) only for
// values that no clock could show.
qint64 secondsOf(double value, bool *overflow = nullptr);
// HH:MM:SS, hours with as many digits as they need (at least two).
QString formatSeconds(qint64 seconds);
// formatSeconds(secondsOf(value)); an overflow is reported when `messages` is given.
QString minutesSecondsText(double value, MessageSink *messages = nullptr);

// Pieces of a file of `durationSeconds` split every `intervalSeconds` (> 0):
// pieces start at k * interval while there is audio left; at least one.
qint64 countPieces(qint64 intervalSeconds, double durationSeconds);

QString fileNamePart(const QString &path);
QString folderPart(const QString &path);
QString stripExtension(const QString &name);
QString extensionPart(const QString &name);
QString zeroPad(qint64 number, int width);
// Digits of a piece number among `count` pieces: four, or more when the count
// needs them, so that name order stays piece order.
int pieceNumberWidth(qint64 count);
// Folder of the input, base name, "-", number padded to pieceNumberWidth(count),
// ".", extension.
QString defaultPieceName(const QString &path, qint64 number, qint64 count = 0);
// Collapses doubled "/" (left to right, without overlap); a leading run of "/"
// becomes exactly one.
QString normalizedPath(const QString &path);

} // namespace tessaline
