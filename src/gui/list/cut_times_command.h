// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

struct CommandContext;

// "Cut at These Times…" for the selected row's file: asks for the times in
// the input box, which shows the file's length, and keeps them for every row
// of the file, so that the run and Preview Cuts cut it there. An empty answer
// gives the file back to the run's own plan; a cancel changes nothing. Times
// that cannot be used are said, and asked for again. Nothing without a
// selected row.
void cutSelectedAtTimes(CommandContext &context);

// The box's prompt for a file of `samples` at `rate` (0 samples: its header
// does not say).
QString cutTimesPrompt(quint64 samples, unsigned rate);

} // namespace tessaline
