// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace tessaline {

// Creates the hidden, plainly partial file a piece is written to before it
// gets its name: ".NAME.XXXXXX.partial" beside `finalPath`, or with
// `extension` after it (".NAME.XXXXXX.partial.wav", for a tool that chooses
// the format by the name), opened O_EXCL so that the name is ours alone, and
// locked (flock) for as long as the descriptor stays open. A name that
// another run's clean-up removed between its creation and the lock is given
// up for a new one. Returns the descriptor (and the path in `path`), or -1
// with errno set.
int createPartialFile(const QString &finalPath, QByteArray *path,
                      const QString &extension = QString());

// Whether `name` is one createPartialFile makes.
bool isPartialFileName(const QString &name);

// Removes from `folder` the partial files of this program that no running
// program holds locked (left by a run that was killed); never one that is
// being written. Returns how many it removed.
int removeStalePartialFiles(const QString &folder);

// The process's umask, read without changing it (umask() would race with
// other threads creating files): what a finished piece's mode is made from.
mode_t currentUmask();

// A piece's file while it is written: created partial beside its final name,
// given that name only once complete and never over an existing file, and
// removed when it is given up (or destroyed before it was published).
// Failures are Writing, with the sentence the user reads, "could not write
// NAME: <the system's reason>" (Exists when a file took the name meanwhile).
class PartialFile
{
public:
    explicit PartialFile(const QString &finalPath);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    Failure create();
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The final file name, for messages.
    QString name() const { return m_name; }

    // Writes all of `data`, going on after interruptions; errno is set when
    // it fails (ENOSPC when the system took nothing).
    bool writeAll(const void *data, std::size_t size);
    // Gives the file the mode a new file of the user gets, closes it and
    // moves it to its final name.
    Failure publish();
    // Closes and removes the file, unless it was published.
    void discard();

    // Writing: "could not <what> NAME: <reason of errno `error`>".
    Failure failure(const char *what, int error) const;

private:
    QString m_finalPath;
    QString m_name;
    QByteArray m_path; // while it exists under its partial name
    int m_fd = -1;
};

} // namespace tessaline
