/*
 * Builds the interval menu's texts and turns a stored "Combo1" text back into a menu index,
 * checking it against the length of that same list.
 */
#include "shell/interval_menu.h"

#include "engine/error_report.h"

#include <QLocale>
#include <cmath>

namespace tessaline {

QStringList intervalMenuEntries()
{
    static const char *const times[] = {"0:05",  "0:10",  "0:30",  "1:00",  "1:30",  "2:00",
                                        "2:30",  "3:00",  "3:30",  "4:00",  "4:30",  "5:00",
                                        "10:00", "15:00", "20:00", "25:00", "30:00", "35:00",
                                        "40:00", "45:00", "50:00", "55:00", "60:00", "X"};
    QStringList entries;
    for (const char *time : times)
        entries << QStringLiteral(" Split Every ") + QLatin1String(time);
    return entries;
}

int intervalIndexFromSetting(const QString &text)
{
    bool ok = false;
    // The C locale always reads a dot as the decimal point, so "2.5" parses the same whatever the
    // user's locale; surrounding spaces are trimmed first.
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        throw StepError(QStringLiteral("Type mismatch"));
    // The default rounding mode sends a half to the even neighbour.
    const double rounded = std::nearbyint(number);
    // The 16-bit range is checked before the menu range, so 40000 throws "Overflow" while 30
    // throws "Invalid property value".
    if (rounded < -32768 || rounded > 32767)
        throw StepError(QStringLiteral("Overflow"));
    // With 24 entries, indexes -1 through 23 pass: 23.4 rounds to 23 and passes, 23.5 rounds to 24
    // and fails.
    if (rounded < -1 || rounded >= intervalMenuEntries().size())
        throw StepError(QStringLiteral("Invalid property value"));
    return int(rounded);
}

} // namespace tessaline
