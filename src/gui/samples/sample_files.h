#pragma once

#include <QString>

namespace tessaline {

class SettingsStore;
struct CommandContext;

// Records the files of the samples folder under "Snapshot" (first start).
void recordSampleSnapshot(SettingsStore &settings);
// "Load Sample/Example Files": the recorded samples into the list, then the
// interval " Split Every 0:10".
void loadSampleFilesCommand(CommandContext &context);

} // namespace tessaline
