// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/samples/sample_files.h"

#include "core/samples/sample_snapshot.h"
#include "core/services/error_report.h"
#include "gui/services/command_context.h"

#include <QComboBox>

namespace tessaline {

namespace {
// " Split Every 0:10": short pieces, so that a first try ends quickly.
constexpr int SampleIntervalIndex = 1;
} // namespace

void loadSampleFilesCommand(CommandContext &context)
{
    Trap trap(*context.services.messages, LoadSamplesCommand);
    // Both statements share line 100; a failed load still selects the interval.
    trap.at(100, [&] {
        if (!context.fileList || !context.settings || !context.services.browser)
            return Failure(FailureKind::Missing, QStringLiteral("The file list is not ready."));
        loadSampleFiles(*context.fileList, *context.settings, *context.services.messages,
                        *context.services.browser, samplesFolder());
        return Failure();
    });
    trap.at(100, [&] {
        if (!context.intervalMenu || context.intervalMenu->count() <= SampleIntervalIndex)
            return Failure(FailureKind::Missing, QStringLiteral("Invalid property value"));
        context.intervalMenu->setCurrentIndex(SampleIntervalIndex);
        return Failure();
    });
}

} // namespace tessaline
