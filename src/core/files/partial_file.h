#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace tessaline {

// Creates the hidden, plainly partial file a piece is written to before it
// gets its name: ".NAME.XXXXXX.partial" beside `finalPath`, opened O_EXCL so
// that the name is ours alone. Returns the descriptor (and the path in
// `path`), or -1 with errno set.
int createPartialFile(const QString &finalPath, QByteArray *path);

// The process's umask, read without changing it (umask() would race with
// other threads creating files): what a finished piece's mode is made from.
mode_t currentUmask();

} // namespace tessaline
