/*
 * Clears the input list on command, doing nothing while the busy pointer reports work; a null
 * pointer does not block clearing.
 */
#include "filelist/list_commands.h"

#include "engine/busy_pointer.h"
#include "filelist/file_list.h"
#include "shell/command_context.h"

namespace tessaline {

void addFilesByDialog(CommandContext &) {}

void addFolderByChooser(CommandContext &) {}

void clearList(CommandContext &context)
{
    if (context.pointer && context.pointer->isBusy())
        return;
    context.fileList->clear();
}

} // namespace tessaline
