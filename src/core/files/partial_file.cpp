#include "core/files/partial_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>

namespace tessaline {

int createPartialFile(const QString &finalPath, QByteArray *path)
{
    const QFileInfo info(finalPath);
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX.partial"));
    const int fd = mkostemps(name.data(), int(qstrlen(".partial")), O_CLOEXEC);
    if (fd >= 0 && path)
        *path = name;
    return fd;
}

mode_t currentUmask()
{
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

} // namespace tessaline
