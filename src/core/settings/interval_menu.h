// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/timing/split_timing.h"

#include <QStringList>

namespace tessaline {

// The entries of the window's interval menu in order: the split run's own interval menu, so
// the window offers exactly the times the run can read.
inline QStringList intervalMenuEntries()
{
    return intervalMenuTexts();
}

// The menu index 11 (" Split Every 5:00") is the first-start choice.
constexpr int DefaultIntervalIndex = DefaultIntervalMenuIndex;

// The stored interval selection text as a selection index: rounded to the nearest whole
// number (halves to even), -1 for no selection. A failure for a text that is
// not a number or an index outside -1 ... 23.
Result<int> intervalIndexFromSetting(const QString &text);

} // namespace tessaline
