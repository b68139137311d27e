// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/data_paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tessaline {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString dataPath(const QString &relativePath)
{
    // A copy beside the program wins over the installed one, so a build run from its own folder
    // uses its own data.
    const QString besideProgram = programFolder() + u'/' + relativePath;
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // The macro holds the data folder's path relative to the program folder and is spliced in
    // between two slashes.
    const QString installed =
        programFolder() + QStringLiteral("/" TESSALINE_DATA_FROM_BIN "/") + relativePath;
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).absoluteFilePath();
    return besideProgram;
}

} // namespace tessaline
