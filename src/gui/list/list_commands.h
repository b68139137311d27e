// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

class QUrl;

namespace tessaline {

struct CommandContext;

// "Add FLAC File(s)": one row per picked file, in the order the dialog returns
// them. Works during a split run too.
void addFilesByDialog(CommandContext &context);
// "Add All FLAC File(s) In Folder": every FLAC file of the chosen folder's tree,
// the folder's own files first; the hourglass shows while the tree is scanned.
void addFolderByChooser(CommandContext &context);
// Files and folders dropped on the list: a file as dropped, a folder as every
// file of its tree. Works during a split run too, and shows no hourglass.
void addDroppedFiles(CommandContext &context, const QList<QUrl> &urls);
// "Clear List"; nothing while the window is busy.
void clearList(CommandContext &context);

} // namespace tessaline
