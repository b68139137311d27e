// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/cut_options.h"

#include <QString>
#include <QStringList>

namespace tessaline::cli {

enum ExitCode { ExitDone = 0, ExitFailed = 1, ExitNotStarted = 2, ExitStopped = 130 };

// The command line as typed: what to do, the options by long name, the files.
struct ParsedCommand
{
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    OptionValues options;
    QStringList files;
    Failure failure; // UsageError: what is wrong, in one line
};

// Reads the arguments as GNU getopt_long does: options and files in any order,
// "--" ends the options, long options may be shortened to any unique prefix and
// take their value as "--every 5:00" or "--every=5:00".
ParsedCommand parseCommand(int argc, char **argv);

// The text of --help: the usage, every option of the table, the exit status.
QString helpText();

} // namespace tessaline::cli
