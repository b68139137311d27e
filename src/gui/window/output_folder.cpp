// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/output_folder.h"

#include "core/services/error_report.h"
#include "core/settings/settings_store.h"
#include "gui/list/folder_chooser.h"
#include "gui/services/command_context.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

namespace tessaline {

Result<QString> defaultOutputFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Many desktops have no Desktop folder; a default that does not exist would
    // make the first run fail its folder check.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    if (folder.isEmpty())
        return Failure(FailureKind::Missing, QStringLiteral("The desktop folder cannot be found"));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void chooseOutputFolder(CommandContext &context)
{
    Trap trap(*context.services.messages, ChooseOutputFolderCommand);
    QString chosen;
    trap.at(100, [&] {
        if (!context.services.dialogs)
            return Failure(FailureKind::Missing, QStringLiteral("No folder dialog is available"));
        chosen =
            folderChooser(*context.services.dialogs, context.owner,
                          QStringLiteral("Please select folder:"), context.settings->lastFolder());
        return Failure();
    });
    if (chosen.isEmpty())
        return;
    trap.at(104, [&] { return context.settings->setLastOutputChoice(chosen); });
    // The edit's change handler stores the folder and keeps its own failures.
    context.outputFolder->setText(chosen.endsWith(u'/') ? chosen : chosen + u'/');
}

} // namespace tessaline
