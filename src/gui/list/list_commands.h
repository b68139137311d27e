#pragma once

namespace tessaline {

struct CommandContext;

// "Add FLAC File(s)": one row per picked file, in the order the dialog returns
// them. Works during a split run too.
void addFilesByDialog(CommandContext &context);
// "Add All FLAC File(s) In Folder": every FLAC file of the chosen folder's tree,
// the folder's own files first; the hourglass shows while the tree is scanned.
void addFolderByChooser(CommandContext &context);
// "Clear List"; nothing while the window is busy.
void clearList(CommandContext &context);

} // namespace tessaline
