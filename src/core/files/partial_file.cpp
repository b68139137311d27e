// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/partial_file.h"

#include "core/files/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

int createPartialFile(const QString &finalPath, QByteArray *path, const QString &extension)
{
    const QFileInfo info(finalPath);
    // The suffix follows the six X's, and its byte length tells mkostemps where they end:
    // "/out/Album.wav" with extension "wav" gives the pattern
    // "/out/.Album.wav.XXXXXX.partial.wav".
    const QByteArray suffix = QFile::encodeName(
        QStringLiteral(".partial") + (extension.isEmpty() ? QString() : u'.' + extension));
    const QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                                 info.fileName() + QStringLiteral(".XXXXXX")) +
                               suffix;
    // Only a name lost to another run's clean-up is tried again; a failure to create returns -1 at
    // once, with errno from mkostemps.
    for (;;) {
        QByteArray name = pattern;
        const int fd = mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return fd;
        // Held while the file is written, so that a later run knows it from
        // one left behind by a killed run. Taken already: another run is
        // about to remove the name, which is left to it. Another run may also
        // have taken the lock, removed the name and let go between the
        // creation and this lock: a file without a name is given up too.
        struct stat status;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 &&
            status.st_nlink > 0) {
            if (path)
                *path = name;
            return fd;
        }
        ::close(fd);
    }
}

bool isPartialFileName(const QString &name)
{
    // A leading dot, any name, six letters or digits, ".partial" and an optional extension of one
    // to eight letters or digits: ".Album.wav.a1B2c3.partial.wav" matches.
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.partial(\\.[A-Za-z0-9]{1,8})?$"));
    return pattern.match(name).hasMatch();
}

int removeStalePartialFiles(const QString &folder)
{
    int removed = 0;
    // Both shapes are listed, with and without an extension; links are not listed, and the pattern
    // check below drops names that createPartialFile does not make.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".*.partial"), QStringLiteral(".*.partial.*")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!isPartialFileName(name))
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        // O_NOFOLLOW refuses a link put there after the listing, and O_NONBLOCK keeps a FIFO of
        // that name from blocking the open; S_ISREG below turns such a file away.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat status;
        // A lock that is free: no running program writes it any more.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

mode_t currentUmask()
{
    // Read once per process and kept: "Umask:\t0022" gives 022; without /proc or that line, 022 is
    // assumed.
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

PartialFile::PartialFile(const QString &finalPath)
    : m_finalPath(finalPath), m_name(QFileInfo(finalPath).fileName())
{}

PartialFile::~PartialFile()
{
    // An unpublished piece is closed and removed when the object goes away.
    discard();
}

Failure PartialFile::create()
{
    m_fd = createPartialFile(m_finalPath, &m_path);
    if (m_fd >= 0)
        return Failure();
    return failure("create", errno);
}

bool PartialFile::writeAll(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

Failure PartialFile::publish()
{
    // mkostemps made the file readable by its owner only; with umask 022 it becomes 0644, like any
    // new file of the user.
    if (::fchmod(m_fd, 0666 & ~currentUmask()) < 0)
        return failure("write", errno);
    const int fd = m_fd;
    // Cleared before closing, so that a failed close is not followed by a second close in
    // discard().
    m_fd = -1;
    // Closing also lets go of the lock; an error reported by close counts as a write failure.
    if (::close(fd) < 0)
        return failure("write", errno);
    // On failure m_path stays set, so discard() or the destructor removes the partial file.
    if (Failure named = publishWithoutReplacing(QFile::decodeName(m_path), m_finalPath))
        return named;
    // Cleared so that discard() leaves both the published file and the old partial name alone.
    m_path.clear();
    return Failure();
}

void PartialFile::discard()
{
    // Each step clears its member, so a second call does nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.isEmpty()) {
        ::unlink(m_path.constData());
        m_path.clear();
    }
}

Failure PartialFile::failure(const char *what, int error) const
{
    // The message names the final file, not the hidden partial one: "could not create Album.wav:
    // <reason>".
    return Failure(FailureKind::Writing,
                   QStringLiteral("could not %1 %2: %3")
                       .arg(QLatin1String(what), m_name, systemErrorText(error)));
}

} // namespace tessaline
