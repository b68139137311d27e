// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/interval_menu.h"

#include <QLocale>
#include <cmath>

namespace tessaline {

Result<int> intervalIndexFromSetting(const QString &text)
{
    bool ok = false;
    // The C locale reads "11" and "11.0" alike on any system locale; a comma decimal such as
    // "11,0" is not read as a number.
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return Failure(FailureKind::Unreadable, QStringLiteral("Type mismatch"));
    // The default rounding mode sends a half to the even neighbour.
    const double rounded = std::nearbyint(number);
    // Range checks come after rounding: "2.5" becomes 2 and passes, "-1.5" becomes -2 and fails as
    // an invalid value, and anything beyond a 16-bit integer reports Overflow first.
    if (rounded < -32768 || rounded > 32767)
        return Failure(FailureKind::Unreadable, QStringLiteral("Overflow"));
    if (rounded < -1 || rounded >= intervalMenuEntries().size())
        return Failure(FailureKind::Unreadable, QStringLiteral("Invalid property value"));
    return int(rounded);
}

} // namespace tessaline
