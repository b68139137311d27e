// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/split_cli/split_options.h"
#include "core/run/cut_options.h"
#include "core/timing/split_interval.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tessaline::cli {

// What a run is asked to do, read from the command line and checked.
struct SplitSettings
{
    SplitInterval interval;
    int level = 5; // FLAC compression of the pieces
    QString folder;
    CutOptions cut;
    bool quiet = false;
    QStringList inputs;   // the files, folders expanded
    int filesLeftOut = 0; // FLAC files the folders' scan could not take
};

// The settings, or nothing after a line on stderr that says which option
// cannot be used. Folders among the files give their FLAC files; what their
// scan left out is said on stderr (unless --quiet).
std::optional<SplitSettings> readSettings(const ParsedCommand &command);

// The checks of the files against the options, before anything is written,
// and the dry run, which ends there. Each refusal is one line on stderr.
// Returns the exit status when the run ends here, nothing when it goes on.
std::optional<int> checkBeforeRun(const SplitSettings &settings);

} // namespace tessaline::cli
