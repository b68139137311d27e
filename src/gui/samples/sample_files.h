// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tessaline {

struct CommandContext;

// "Load Sample/Example Files": the recorded samples into the list, then the
// interval " Split Every 0:10".
void loadSampleFilesCommand(CommandContext &context);

} // namespace tessaline
