#pragma once

#include <QStringList>

namespace tessaline {

// The 24 entries of Combo1 in menu order. Every entry begins " Split Every "
// (13 characters); the split run reads the time from the 14th character.
QStringList intervalMenuEntries();

// The menu index 11 (" Split Every 5:00") is the first-start choice.
constexpr int DefaultIntervalIndex = 11;

// The stored "Combo1" text as a selection index: rounded to the nearest whole
// number (halves to even), -1 for no selection. Throws StepError for a text that
// is not a number or an index outside -1 ... 23.
int intervalIndexFromSetting(const QString &text);

} // namespace tessaline
