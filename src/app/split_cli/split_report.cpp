// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_report.h"

#include "app/split_cli/split_output.h"

namespace tessaline::cli {

int report(const SplitResult &result, const SplitSettings &settings)
{
    switch (result.outcome) {
    case SplitResult::Outcome::Done:
    case SplitResult::Outcome::Failed: {
        const bool done = result.outcome == SplitResult::Outcome::Done;
        bool written = true;
        // JSON mode prints the summary even under --quiet.
        if (settings.cut.json) {
            written = printJson(summaryJson(result));
        } else if (!done || !settings.quiet) {
            QString text = result.summary + u'\n';
            for (const QString &check : result.checks)
                text += check + u'\n';
            written = printOut(text);
        }
        // A run that succeeded but whose output could not be written still exits with ExitFailed.
        return done && written ? ExitDone : ExitFailed;
    }
    case SplitResult::Outcome::Cancelled:
        // A script reads how the run ended from the summary: "stopped".
        if (settings.cut.json)
            printJson(summaryJson(result));
        // The summary goes to stderr as well, also in JSON mode.
        if (!result.summary.isEmpty())
            printError(result.summary);
        return ExitStopped;
    case SplitResult::Outcome::Ignored:
    case SplitResult::Outcome::NotStarted:
        break;
    }
    // Ignored and NotStarted both end here as ExitNotStarted.
    return ExitNotStarted;
}

} // namespace tessaline::cli
