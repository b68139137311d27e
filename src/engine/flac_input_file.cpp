/*
 * Opens a FLAC file read-only for one sequential pass, sets the read position, and finds where the
 * audio stops. Failure is reported through the error field, with fd left as it came back from
 * open.
 */
#include "engine/flac_input_file.h"

#include "engine/flac_header.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr qint64 Id3v1Size = 128;

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FlacInputFile openFlacInput(const QString &path, const FlacHeader &header)
{
    FlacInputFile input;
    // O_CLOEXEC keeps the descriptor out of any child process, ffmpeg included.
    input.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (input.fd < 0 || ::fstat(input.fd, &status) < 0) {
        input.error = QStringLiteral("cannot be opened: ") + systemReason();
        return input;
    }
    ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    input.logicalEnd = status.st_size;
    input.position = header.streamInfoOffset - 8;
    if (::lseek(input.fd, input.position, SEEK_SET) < 0) {
        input.error = QStringLiteral("cannot be read: ") + systemReason();
        return input;
    }
    char tag[3];
    // An ID3v1 tag is the last 128 bytes and begins with TAG. pread checks it without moving the
    // offset set above, and files shorter than 128 bytes are not checked.
    if (input.logicalEnd >= Id3v1Size &&
        ::pread(input.fd, tag, 3, input.logicalEnd - Id3v1Size) == 3 &&
        std::memcmp(tag, "TAG", 3) == 0)
        input.logicalEnd -= Id3v1Size;
    return input;
}

} // namespace tessaline
