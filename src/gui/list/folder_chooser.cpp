// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/folder_chooser.h"

#include "core/services/platform_services.h"

namespace tessaline {

// The call goes straight to the dialogs service, so the trailing slash and the empty result on
// cancel are whatever existingDirectory gives.
QString folderChooser(FileDialogs &dialogs, QWidget *owner, const QString &prompt,
                      const QString &startFolder)
{
    return dialogs.existingDirectory(owner, prompt, startFolder);
}

} // namespace tessaline
