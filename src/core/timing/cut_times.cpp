// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/cut_times.h"

#include "core/timing/split_timing.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace tessaline {

std::optional<qint64> parseTimeNs(const QString &text)
{
    // As the interval's times: seconds (and the minutes after hours) below
    // 60, so that a typo is not read as a time; a fraction of up to nine digits.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,6}):([0-5]?\\d):([0-5]\\d)|(\\d{1,7}):([0-5]\\d)|(\\d{1,9}))(?:"
                       "\\.(\\d{1,9}))?$"));
    // The trimmed text must match the whole pattern. Its three forms are hours (up to 6 digits)
    // with minutes of one or two digits below 60 and two-digit seconds; minutes (up to 7 digits)
    // with two-digit seconds; or bare seconds (up to 9 digits).
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    qint64 seconds = 0;
    // Which form matched is known from which group captured text: groups 1–3, 4–5 or 6.
    if (match.capturedLength(1) > 0)
        seconds = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                  match.captured(3).toLongLong();
    else if (match.capturedLength(4) > 0)
        seconds = match.captured(4).toLongLong() * 60 + match.captured(5).toLongLong();
    else
        seconds = match.captured(6).toLongLong();
    // The fraction is padded on the right to nine digits, so ".5" is 500000000 ns. When there is
    // no fraction, the padding gives all zeros.
    const QString fraction = match.captured(7).leftJustified(9, u'0');
    return seconds * 1000000000 + fraction.toLongLong();
}

QString cutTimeText(qint64 ns)
{
    // Whole seconds go to formatSeconds and the remainder stays in nanoseconds. For example,
    // 3723500000000 ns splits into 3723 s and 500000000.
    QString text = formatSeconds(ns / 1000000000);
    const qint64 rest = ns % 1000000000;
    if (rest == 0)
        return text;
    // Milliseconds, and finer only where the time is.
    QString fraction = QString::number(rest).rightJustified(9, u'0');
    // Trailing zeros are dropped but never below three digits. So 250000000 becomes "250", while 1
    // stays "000000001".
    while (fraction.size() > 3 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return text + u'.' + fraction;
}

CutTimes readCutTimes(const QString &text)
{
    CutTimes times;
    const QStringList lines = text.split(u'\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
        // Everything from the first "#" on a line is dropped, and commas and line breaks both
        // separate entries.
        const QString content = lines[line].section(u'#', 0, 0);
        for (const QString &entry : content.split(u',')) {
            if (entry.trimmed().isEmpty())
                continue;
            const std::optional<qint64> ns = parseTimeNs(entry);
            if (!ns) {
                QString why = QStringLiteral("\"%1\" is not a time: give minutes:seconds "
                                             "(3:15), hours:minutes:seconds (1:02:03.500) or "
                                             "seconds (195)")
                                  .arg(entry.trimmed());
                // The line number is added only when the text has more than one line.
                if (lines.size() > 1)
                    why = QStringLiteral("line %1: ").arg(line + 1) + why;
                times.failure = Failure(FailureKind::Unreadable, why);
                // On failure the list is emptied, so callers never get part of the times.
                times.ns.clear();
                return times;
            }
            times.ns.push_back(*ns);
        }
    }
    QStringList notes;
    // Sorting first brings equal times together, which both the duplicate check and std::unique
    // rely on.
    if (!std::is_sorted(times.ns.cbegin(), times.ns.cend())) {
        std::sort(times.ns.begin(), times.ns.end());
        notes << QStringLiteral("the times were put in order");
    }
    QStringList twice;
    for (std::size_t i = 1; i < times.ns.size(); ++i)
        if (times.ns[i] == times.ns[i - 1] && (i < 2 || times.ns[i - 2] != times.ns[i]))
            twice << cutTimeText(times.ns[i]);
    if (!twice.isEmpty()) {
        // std::unique keeps one time from each run of equal times.
        times.ns.erase(std::unique(times.ns.begin(), times.ns.end()), times.ns.end());
        notes << twice.join(QStringLiteral(", ")) +
                     QStringLiteral(" given more than once: cut there once");
    }
    times.note = notes.join(QStringLiteral("; "));
    return times;
}

} // namespace tessaline
