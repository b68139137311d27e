// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace tessaline {

class FileDialogs;

// The folder-browse dialog: the chosen folder without a trailing "/" (the root
// stays "/"), or "" when the user cancels.
QString folderChooser(FileDialogs &dialogs, QWidget *owner, const QString &prompt,
                      const QString &startFolder);

} // namespace tessaline
