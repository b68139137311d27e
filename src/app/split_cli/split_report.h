// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/split_cli/split_settings.h"
#include "core/run/split_job.h"

namespace tessaline::cli {

// The run's closing words: the summary and each file's check on stdout (or the
// JSON summary), "Stopped: ..." on stderr. Returns the exit status; output
// that did not reach its reader is a failure.
int report(const SplitResult &result, const SplitSettings &settings);

} // namespace tessaline::cli
