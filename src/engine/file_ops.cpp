#include "engine/file_ops.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tessaline {

bool IsDirectory(const QString &path)
{
    struct stat status;
    return !path.isEmpty() && stat(QFile::encodeName(path).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

bool FileExists(const QString &path)
{
    // A dangling link is a name that exists too: the tool could not create it.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

bool RemoveFile(const QString &path)
{
    QCoreApplication::processEvents();
    if (path.isEmpty())
        return true;
    if (QFile::remove(path))
        return true;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
    QFile::remove(path);
    return !FileExists(path);
}

} // namespace tessaline
