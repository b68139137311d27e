/*
 * Both entry points do nothing: recording a snapshot leaves the settings untouched and loading
 * sample files leaves the context untouched.
 */
#include "samples/sample_files.h"

#include "shell/command_context.h"
#include "shell/settings_store.h"

namespace tessaline {

void recordSampleSnapshot(SettingsStore &) {}

void loadSampleFilesCommand(CommandContext &) {}

} // namespace tessaline
