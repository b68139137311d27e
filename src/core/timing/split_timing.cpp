// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/split_timing.h"

#include "core/services/error_report.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tessaline {

const char *const CustomIntervalEntry = " Split Every X";
const char *const CustomTimePrompt = "Enter Time (Default = 2 hours)";
// Read by minutesSecondsValue as 120.00 and by secondsOf as 120 × 60 = 7200 seconds, the two hours
// the prompt names.
const char *const CustomTimeDefault = "120:00";

namespace {

// Far beyond any recording (about 31,700 years), still exact in a double.
constexpr double MaxSeconds = 1e12;

} // namespace

// DefaultIntervalMenuIndex 11 must land on "5:00", and the last entry "X" is the one fromMenuIndex
// turns into a time asked for each file.
QStringList intervalMenuTimes()
{
    return {QStringLiteral("0:05"),  QStringLiteral("0:10"),  QStringLiteral("0:30"),
            QStringLiteral("1:00"),  QStringLiteral("1:30"),  QStringLiteral("2:00"),
            QStringLiteral("2:30"),  QStringLiteral("3:00"),  QStringLiteral("3:30"),
            QStringLiteral("4:00"),  QStringLiteral("4:30"),  QStringLiteral("5:00"),
            QStringLiteral("10:00"), QStringLiteral("15:00"), QStringLiteral("20:00"),
            QStringLiteral("25:00"), QStringLiteral("30:00"), QStringLiteral("35:00"),
            QStringLiteral("40:00"), QStringLiteral("45:00"), QStringLiteral("50:00"),
            QStringLiteral("55:00"), QStringLiteral("60:00"), QStringLiteral("X")};
}

// Captions keep the times' order, so an index means the same entry in both lists.
QStringList intervalMenuTexts()
{
    QStringList menu;
    for (const QString &time : intervalMenuTimes())
        menu << QStringLiteral(" Split Every ") + time;
    return menu;
}

qint64 roundHalfEven(double value)
{
    // Example: 2.5 stays 2 because its floor is even, 3.5 becomes 4, and -2.5, whose floor -3 is
    // odd, becomes -2.
    const double down = std::floor(value);
    const double diff = value - down;
    double result = down;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0))
        result = down + 1;
    return qint64(result);
}

double minutesSecondsValue(const QString &text, MessageSink &messages)
{
    Trap trap(messages, TimeReading);
    // p is one past the colon, 0 when there is none: "5:30" gives minutes "5" and seconds "30";
    // with no colon the first step fails and minutes stays empty.
    const qsizetype p = text.indexOf(u':') + 1;
    QString minutes;
    double result = 0;
    trap.at(102, [&] {
        if (p == 0)
            return Failure(FailureKind::Unreadable,
                           QStringLiteral("Invalid procedure call or argument"));
        minutes = text.left(p - 1);
        return Failure();
    });
    const QString seconds = text.mid(p);
    trap.at(106, [&] {
        // Only plain decimal text counts, with "." whatever the user's locale.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.\\d*|\\.\\d+)$"));
        // "5:30" joins as 5.3 and "0:5" as 0.5, which secondsOf makes 50 seconds, not 5; a second
        // colon, as in "1:02:03", fails the pattern.
        const QString joined = QString(minutes + u'.' + seconds).trimmed();
        bool ok = number.match(joined).hasMatch();
        const double value = ok ? QLocale::c().toDouble(joined, &ok) : 0;
        if (!ok || !std::isfinite(value))
            return Failure(FailureKind::Unreadable, QStringLiteral("Type mismatch"));
        result = value;
        return Failure();
    });
    return result;
}

qint64 secondsOf(double value, bool *overflow)
{
    if (overflow)
        *overflow = false;
    // A NaN, an infinity or more than about 1.67e10 minutes returns 0 with the flag set.
    if (!std::isfinite(value) || std::fabs(value) * 60 > MaxSeconds) {
        if (overflow)
            *overflow = true;
        return 0;
    }
    if (value < 0)
        return -secondsOf(-value);
    // The value as its shortest decimal text of at most 15 significant digits:
    // the digits after the point are read as hundredths of a minute.
    QString text = QString::number(value, 'g', 15);
    // Tiny values print as "1e-05"; the fixed form "0.00001" is read instead, and its hundredths
    // round to 0 seconds.
    if (text.contains(u'e')) {
        text = QString::number(value, 'f', 15);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return roundHalfEven(value * 60);
    const double whole = QLocale::c().toDouble(text.left(dot));
    const double fraction = QLocale::c().toDouble(text.mid(dot));
    // Example: 5.75 gives 300 + 75 = 375 seconds; the hundredths are not limited to 59.
    return roundHalfEven(whole * 60 + fraction * 100);
}

QString formatSeconds(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Example: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    const qint64 ss = seconds % 60;
    const qint64 mm = (seconds / 60) % 60;
    const qint64 hh = seconds / 3600;
    return zeroPad(hh, 2) + u':' + zeroPad(mm, 2) + u':' + zeroPad(ss, 2);
}

QString minutesSecondsText(double value, MessageSink *messages)
{
    bool overflow = false;
    const qint64 seconds = secondsOf(value, &overflow);
    // On overflow the text is "00:00:00", as secondsOf gives 0.
    if (overflow && messages)
        Trap(*messages, TimeFormatting).report(110, QStringLiteral("Overflow"));
    return formatSeconds(seconds);
}

qint64 countPieces(qint64 intervalSeconds, double durationSeconds)
{
    // A zero or negative interval counts no pieces, while a zero, negative or NaN duration still
    // counts one; the negated test catches NaN.
    if (intervalSeconds <= 0)
        return 0;
    // Every piece holds some audio: a duration that is an exact multiple of
    // the interval gives no empty piece at its end.
    if (!(durationSeconds > 0))
        return 1;
    // Example: 600 s every 300 gives 2; 601 s gives 3.
    return qint64(std::ceil(durationSeconds / double(intervalSeconds)));
}

QString fileNamePart(const QString &path)
{
    // Without "/" the whole path is the name and the folder is empty; the folder keeps its
    // trailing "/".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString stripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.b.flac" loses only ".flac"; a dot at position 0, as in ".hidden", is no extension.
    return dot >= 1 ? name.left(dot) : name;
}

QString extensionPart(const QString &name)
{
    // With no dot the whole name comes back.
    return name.mid(name.lastIndexOf(u'.') + 1);
}

QString zeroPad(qint64 number, int width)
{
    return QString::number(number).rightJustified(width, u'0');
}

int pieceNumberWidth(qint64 count)
{
    // Counts of 0 or less give 4 digits; 12345 pieces give 5.
    return std::max(4, int(QString::number(std::max<qint64>(count, 0)).size()));
}

QString defaultPieceName(const QString &path, qint64 number, qint64 count)
{
    const QString name = fileNamePart(path);
    // Example: "/rec/talk.mp3", piece 3 of 12, gives "/rec/talk-0003.mp3".
    return folderPart(path) + stripExtension(name) + u'-' +
           zeroPad(number, pieceNumberWidth(count)) + u'.' + extensionPart(name);
}

QString normalizedPath(const QString &path)
{
    if (!path.startsWith(u'/')) {
        // "a///b" becomes "a//b", as replace does not rescan its own output.
        QString result = path;
        return result.replace(QStringLiteral("//"), QStringLiteral("/"));
    }
    // "///x//y" loses its leading run and becomes "/" + "x/y"; the recursion runs once, since the
    // rest no longer starts with "/".
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == u'/')
        ++start;
    return u'/' + normalizedPath(path.mid(start));
}

} // namespace tessaline
