// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaline {

// The system's own words for the errno value `error`, in the user's locale.
QString systemErrorText(int error);

// Reads `size` bytes at `at` of the open file `fd`, however many reads the
// system takes; false at the file's end or an error.
bool readFullyAt(int fd, void *to, qint64 size, qint64 at);

// True for an existing file or folder.
bool fileExists(const QString &path);
// True only for an existing folder (links followed).
bool isDirectory(const QString &path);
// Deletes a file, also a read-only one; never fails loudly. Returns whether
// the path is gone afterwards.
bool removeFile(const QString &path);

// Gives a finished file in `temporaryPath` its final name without replacing
// anything: a file already at `finalPath` stays as it is and the call fails
// (Exists; Writing when the system refuses the name for another reason).
Failure publishWithoutReplacing(const QString &temporaryPath, const QString &finalPath);

// A hidden name beside `finalPath` that says the file is not complete, with
// the same extension (a tool may choose the format by it), not in use yet:
// "/out/.Album-0001.partial.wav".
QString partialPathFor(const QString &finalPath);

// Whether `path` names one of `protectedPaths` (clean absolute paths), also
// through a link to it or to its folder: the inputs that no piece may overwrite.
bool isProtectedPath(const QString &path, const QSet<QString> &protectedPaths);

// Why no piece may be written at `path`, said before any of it is: it would
// replace one of `protectedPaths`, or a file (or link) of that name is there
// already. None when it may be written; its final name is still given
// without replacing anything.
Failure pieceRefusal(const QString &path, const QSet<QString> &protectedPaths);

// Why none of a file's pieces is written: some of `paths` (its planned
// pieces) are already there, so it would stop part way. None when none is.
Failure existingPiecesProblem(const QStringList &paths);

} // namespace tessaline
