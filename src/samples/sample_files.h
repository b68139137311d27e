#pragma once

#include <QString>

namespace tessaline {

class SettingsStore;
struct CommandContext;

// Records the files of the samples folder under "Snapshot" (first start).
void recordSampleSnapshot(SettingsStore &settings);
// "Load Sample/Example Files".
void loadSampleFilesCommand(CommandContext &context);

} // namespace tessaline
