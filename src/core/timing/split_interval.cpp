// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/split_interval.h"

#include "core/timing/split_timing.h"

#include <QRegularExpression>

namespace tessaline {

SplitInterval SplitInterval::fromMenuIndex(int index, MessageSink &messages)
{
    const QStringList times = intervalMenuTimes();
    // No selection reads as the empty time an empty caption has.
    const QString time = index >= 0 && index < times.size() ? times.at(index) : QString();
    if (time == QLatin1String("X"))
        return askEachFile();
    const double value = minutesSecondsValue(time, messages);
    bool overflow = false;
    const qint64 seconds = secondsOf(value, &overflow);
    if (overflow)
        minutesSecondsText(value, &messages);
    return every(seconds);
}

std::optional<SplitInterval> SplitInterval::parse(const QString &text)
{
    // Hours and minutes may be as long as a recording needs; seconds (and the
    // minutes after hours) stay below 60 so that a typo is not read as a time.
    static const QRegularExpression form(
        QStringLiteral("^(?:(?:(\\d{1,9}):([0-5]?\\d)|(\\d{1,9})):([0-5]\\d)|(\\d{1,12}))$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    qint64 seconds = 0;
    if (match.capturedLength(5) > 0) {
        seconds = match.captured(5).toLongLong();
    } else if (match.capturedLength(1) > 0) {
        seconds = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                  match.captured(4).toLongLong();
    } else {
        seconds = match.captured(3).toLongLong() * 60 + match.captured(4).toLongLong();
    }
    if (seconds <= 0)
        return std::nullopt;
    return every(seconds);
}

} // namespace tessaline
