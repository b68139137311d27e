// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/special_file.h"

#include <QFile>
#include <sys/stat.h>

namespace tessaline {

namespace {

Failure refusalFor(const struct stat &status)
{
    // stat follows links, so a link is judged by its target's type.
    const mode_t type = status.st_mode & S_IFMT;
    const char *kind = nullptr;
    if (type == S_IFIFO)
        kind = "a named pipe (FIFO)";
    else if (type == S_IFCHR || type == S_IFBLK)
        kind = "a device";
    else if (type == S_IFSOCK)
        kind = "a socket";
    // Regular files and folders fall through to no refusal.
    if (!kind)
        return Failure();
    return Failure(FailureKind::Unreadable,
                   QStringLiteral("it is %1, not a file").arg(QLatin1String(kind)));
}

} // namespace

Failure specialFileRefusal(const QString &path)
{
    struct stat status;
    // An empty path or one stat cannot read gives no refusal: its reader reports that itself.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return Failure();
    return refusalFor(status);
}

Failure specialFileRefusal(int fd)
{
    struct stat status;
    // A negative or unreadable descriptor gives no refusal either.
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return Failure();
    return refusalFor(status);
}

} // namespace tessaline
