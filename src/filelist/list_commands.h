#pragma once

namespace tessaline {

struct CommandContext;

// "Add FLAC File(s)".
void addFilesByDialog(CommandContext &context);
// "Add All FLAC File(s) In Folder".
void addFolderByChooser(CommandContext &context);
// "Clear List".
void clearList(CommandContext &context);

} // namespace tessaline
