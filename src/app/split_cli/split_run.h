// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/split_cli/split_settings.h"
#include "core/run/split_job.h"

namespace tessaline::cli {

// From here on SIGINT, SIGTERM, SIGHUP and SIGPIPE stop the run as Ctrl+C does:
// the half-made piece removed, the pieces already complete kept.
void catchStopSignals();
bool stopSignalCame();
// Set by the first stop signal: for the work done before the run's event
// loop, which looks at it as it reads.
const std::atomic<bool> *stopFlag();

// Runs the split with progress and failures on stderr as they happen (and
// each JSON piece line on stdout); returns how it ended. Needs the
// application object; runs its event loop until the run ends.
SplitResult runSplit(const SplitSettings &settings);

} // namespace tessaline::cli
