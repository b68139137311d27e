// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/file_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace {

QString alreadyThere(const QString &path)
{
    return QFileInfo(path).fileName() +
           QStringLiteral(" already exists in the output folder; it was not replaced");
}

} // namespace

bool readFullyAt(int fd, void *to, qint64 size, qint64 at)
{
    auto *bytes = static_cast<char *>(to);
    while (size > 0) {
        // pread may return fewer bytes than asked; the loop goes on from where it stopped and
        // retries a read cut by EINTR.
        const ssize_t got = ::pread(fd, bytes, std::size_t(size), at);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before size bytes were read: false, as for an error.
        if (got <= 0)
            return false;
        bytes += got;
        size -= got;
        at += got;
    }
    return true;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isDirectory(const QString &path)
{
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder.
    return !path.isEmpty() && stat(QFile::encodeName(path).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

bool fileExists(const QString &path)
{
    // A dangling link is a name that exists too: the tool could not create it.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

bool removeFile(const QString &path)
{
    QCoreApplication::processEvents();
    // An empty path has nothing to remove and counts as removed.
    if (path.isEmpty())
        return true;
    if (QFile::remove(path))
        return true;
    // After a first failure the owner gets read and write rights and removal is tried once more;
    // the result is whether the name is gone, dangling links included.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
    QFile::remove(path);
    return !fileExists(path);
}

Failure publishWithoutReplacing(const QString &temporaryPath, const QString &finalPath)
{
    const QByteArray from = QFile::encodeName(temporaryPath);
    const QByteArray to = QFile::encodeName(finalPath);
    // RENAME_NOREPLACE makes the check and the rename one step: an existing final name fails with
    // EEXIST and is left as it is.
    int result =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // File systems without the no-replace rename still refuse a link over
        // an existing name.
        result = ::link(from.constData(), to.constData());
        // Once the link is made, the temporary name is dropped, leaving the file under the final
        // name.
        if (result == 0)
            ::unlink(from.constData());
    }
    if (result == 0)
        return Failure();
    // errno from renameat2, or from link when the fallback ran.
    const int cause = errno;
    if (cause == EEXIST)
        return Failure(FailureKind::Exists, alreadyThere(finalPath));
    return Failure(FailureKind::Writing, QStringLiteral("the finished piece could not be named ") +
                                             QFileInfo(finalPath).fileName() +
                                             QStringLiteral(": ") + systemErrorText(cause));
}

QString partialPathFor(const QString &finalPath)
{
    const QFileInfo info(finalPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString folder = finalPath.left(finalPath.size() - name.size());
    // The partial file is hidden in the same folder as the final one, so it can be renamed into
    // place: "/out/Song.flac" gives "/out/.Song.partial.flac", then "/out/.Song.partial-2.flac" if
    // that name is taken.
    for (int n = 1;; ++n) {
        const QString candidate = folder + u'.' + stem + QStringLiteral(".partial") +
                                  (n > 1 ? u'-' + QString::number(n) : QString()) + extension;
        if (!fileExists(candidate))
            return candidate;
    }
}

bool isProtectedPath(const QString &path, const QSet<QString> &protectedPaths)
{
    const QFileInfo info(path);
    // Three forms are tried against the set: the cleaned absolute path, the canonical folder with
    // the name (a file not made yet in a linked folder), and the file's own canonical path (a link
    // to a protected file).
    if (protectedPaths.contains(QDir::cleanPath(info.absoluteFilePath())))
        return true;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty() && protectedPaths.contains(folder + QLatin1Char('/') + info.fileName()))
        return true;
    const QString canonical = info.canonicalFilePath();
    return !canonical.isEmpty() && protectedPaths.contains(canonical);
}

Failure existingPiecesProblem(const QStringList &paths)
{
    qsizetype there = 0;
    QString first;
    for (const QString &path : paths) {
        struct stat status;
        // lstat, so a dangling link counts as a piece already there.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (there++ == 0)
            first = QFileInfo(path).fileName();
    }
    if (there == 0)
        return Failure();
    // Every path is checked, so the message gives the full count, such as "2 of its 10 pieces are
    // already in the output folder".
    return Failure(FailureKind::Exists,
                   QString::number(there) + QStringLiteral(" of its ") +
                       QString::number(paths.size()) +
                       (there == 1 ? QStringLiteral(" pieces is") : QStringLiteral(" pieces are")) +
                       QStringLiteral(" already in the output folder (the first: ") + first +
                       QStringLiteral("); none was written and nothing was replaced"));
}

Failure pieceRefusal(const QString &path, const QSet<QString> &protectedPaths)
{
    // Checked before existence, so an input file lying in the output folder is refused as
    // Protected, not as Exists.
    if (isProtectedPath(path, protectedPaths))
        return Failure(FailureKind::Protected,
                       QStringLiteral("not written, it would replace the input file ") + path);
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return Failure(FailureKind::Exists, alreadyThere(path));
    return Failure();
}

} // namespace tessaline
