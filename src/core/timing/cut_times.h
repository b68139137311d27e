// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>
#include <optional>
#include <vector>

namespace tessaline {

// A moment in the audio as the user types it: M:SS, H:MM:SS or seconds, each
// with a fraction of a second if wanted (1:02:03.500, 90.25); 0 is the start.
// In nanoseconds; nothing when the text is not a time.
std::optional<qint64> parseTimeNs(const QString &text);

// "01:02:03.500": a time as parseTimeNs reads it, with milliseconds when it
// has a fraction, and finer digits only where it needs them.
QString cutTimeText(qint64 ns);

// The times a file is cut at, as a user gives them: separated by commas or
// line breaks, blank lines and "#" comments left out.
struct CutTimes
{
    std::vector<qint64> ns; // rising, each once
    Failure failure;        // the first entry that is no time; the times are then empty
    // What was put right: times out of order, times given twice.
    QString note;
};
CutTimes readCutTimes(const QString &text);

} // namespace tessaline
