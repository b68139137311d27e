// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>

namespace tessaline {

// Why `path` is no file to read (Unreadable): it names a FIFO, a device or a
// socket, on which opening or reading can wait for ever ("it is a named
// pipe (FIFO), not a file"). None for a file, a folder or a name that is not
// there, which their readers say in their own words. Links are followed.
Failure specialFileRefusal(const QString &path);

// The same for a file already open: whether `fd` is a regular file.
Failure specialFileRefusal(int fd);

} // namespace tessaline
