#include "gui/samples/sample_files.h"

#include "core/samples/sample_snapshot.h"
#include "core/services/error_report.h"
#include "core/settings/settings_store.h"
#include "gui/services/command_context.h"

#include <QComboBox>

namespace tessaline {

namespace {
// " Split Every 0:10": short pieces, so that a first try ends quickly.
constexpr int SampleIntervalIndex = 1;
} // namespace

void recordSampleSnapshot(SettingsStore &settings)
{
    RecordSampleSnapshot(settings, SamplesFolder());
}

void loadSampleFilesCommand(CommandContext &context)
{
    Trap trap(*context.services.messages, QStringLiteral("Form1"),
              QStringLiteral("PushButton5_Click"));
    // Both statements share line 100; a failed load still selects the interval.
    trap.at(100, [&] {
        if (!context.fileList || !context.settings || !context.services.browser)
            throw StepError(QStringLiteral("The file list is not ready."));
        LoadSampleFiles(*context.fileList, *context.settings, *context.services.messages,
                        *context.services.browser, SamplesFolder());
    });
    trap.at(100, [&] {
        if (!context.intervalMenu || context.intervalMenu->count() <= SampleIntervalIndex)
            throw StepError(QStringLiteral("Invalid property value"));
        context.intervalMenu->setCurrentIndex(SampleIntervalIndex);
    });
}

} // namespace tessaline
