#pragma once

#include <QString>

namespace tessaline {

// True for an existing file or folder.
bool FileExists(const QString &path);
// True only for an existing folder (links followed).
bool IsDirectory(const QString &path);
// Deletes a file, also a read-only one; never fails loudly. Returns whether
// the path is gone afterwards.
bool RemoveFile(const QString &path);

} // namespace tessaline
