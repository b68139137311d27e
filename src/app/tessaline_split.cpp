// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split: the splitting engine without a window, for servers,
// containers and shells. QtCore, and Qt Gui's drawing for --plot: it never
// needs a display.
//
// The story of a run, each chapter in split_cli/: the command line is read
// (split_options), turned into checked settings (split_settings), run
// (split_run) and reported (split_report).

#include "app/split_cli/split_options.h"
#include "app/split_cli/split_output.h"
#include "app/split_cli/split_report.h"
#include "app/split_cli/split_run.h"
#include "app/split_cli/split_settings.h"
#include "core/tools/duration_probe.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tessaline;
using namespace tessaline::cli;

int main(int argc, char *argv[])
{
    prefixQtMessages();
    const ParsedCommand command = parseCommand(argc, argv);
    switch (command.action) {
    case ParsedCommand::Action::UsageError:
        printUsageError(command.failure.text);
        return ExitNotStarted;
    case ParsedCommand::Action::Help:
        return printOut(helpText()) ? ExitDone : ExitFailed;
    case ParsedCommand::Action::Version:
        return printOut(QStringLiteral("tessaline-split " TESSALINE_VERSION "\n")) ? ExitDone
                                                                                   : ExitFailed;
    case ParsedCommand::Action::Run:
        break;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaline-split"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINE_VERSION));
    ensureUtf8Locale();
    catchStopSignals();

    const std::optional<SplitSettings> settings = readSettings(command);
    if (!settings)
        return ExitNotStarted;
    if (const std::optional<int> ended = checkBeforeRun(*settings))
        return *ended;
    if (stopSignalCame())
        return ExitStopped;
    return report(runSplit(*settings), *settings);
}
