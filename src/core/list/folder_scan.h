// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/file_ops.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaline {

class FolderCache;
class MessageSink;
class ScanControl;

// The folder scan behind "Add All FLAC File(s) In Folder", dropped folders and
// the command line. Folder lists hold paths that end in "/". Listings come in
// the order a file manager shows them (case-insensitive, numbers by value).

// True for a regular file (links followed) whose status can be read; folders,
// devices, pipes and missing paths give false.
bool isOpenableFile(const QString &path);

// Names that cannot be represented as text: bytes that are not valid UTF-8 (or
// a string that has no UTF-8 form). "?", "*", ":" and control characters are
// ordinary name characters here.
bool hasOddCharacters(QStringView name);
bool hasOddCharacters(const QByteArray &encodedName);

// What a scan left out, for the one message after it: files and folders whose
// names are not valid UTF-8, and the files of the "~" rule.
struct ScanOmissions
{
    qsizetype files = 0;
    qsizetype folders = 0;
    qsizetype lockFiles = 0;
    QList<QByteArray> firstPaths; // the first few undecodable paths, as on disk

    void addUndecodable(const QByteArray &path, bool folder);
    bool isEmpty() const { return files == 0 && folders == 0 && lockFiles == 0; }
};

// The message that tells what `omissions` left out; "" when nothing was.
QString omissionsMessage(const ScanOmissions &omissions);

// File-name wildcards: case-insensitive, "*" any run, "?" any one character;
// "*.*" matches every name, with or without a dot.
bool matchesWildcard(QStringView name, QStringView pattern);

// Bare names of the files directly in `folder` (with or without a trailing
// "/") that match `pattern` and pass isOpenableFile, hidden ones included,
// folders never; sorted. Empty when none matches.
QStringList filesInFolder(const QString &folder, const QString &pattern);

// Appends to `list` every sub-folder of its entries at every depth (with
// `recurse`), breadth first: all depth-1 folders grouped by parent, then all
// depth-2 folders, and so on. Entries that are not folders stay untouched;
// folders whose listing is denied or that vanished are removed. Sub-folders
// with odd names are skipped with everything below them (and counted in
// `omissions`), and a link back to a folder on its own path is not entered,
// so the scan always ends. With a `cache`, the files seen on the way are kept
// for appendFolderFiles. A `control` that asks to stop ends the listing where
// it is.
void listSubfolders(QStringList &list, bool recurse, MessageSink &messages,
                    FolderCache *cache = nullptr, ScanOmissions *omissions = nullptr,
                    const ScanControl *control = nullptr);

// The row a scanned file becomes: the scan folder (ending in "/") without its
// last character, "/", the name, through normalizedPath.
QString scannedFilePath(const QString &scanFolder, const QString &name);

// The per-folder file rule: the matching files of one scan folder, less names
// beginning with "~" and files that fail a second isOpenableFile, appended to
// `rows` as scannedFilePath gives them. The "~" files and the matching files
// with odd names are counted in `omissions`.
void appendFolderFiles(const QString &scanFolder, const QString &pattern, QStringList &rows,
                       FolderCache *cache = nullptr, ScanOmissions *omissions = nullptr,
                       const ScanControl *control = nullptr);

// Every file matching `pattern` in `folder` and all its sub-folders, the
// folder's own files first, then those of the sub-folders in scan order.
// With a `control`, rows may be handed on through it while the scan goes on
// (the returned rows are the rest), and a stop ends the scan early.
QStringList scanFolderTree(const QString &folder, const QString &pattern, MessageSink &messages,
                           ScanOmissions *omissions = nullptr, ScanControl *control = nullptr);
// The same rows appended to `rows`, which `control` sees whole: rows before
// the folder's are handed on before them.
void appendFolderTree(const QString &folder, const QString &pattern, MessageSink &messages,
                      QStringList &rows, ScanOmissions *omissions = nullptr,
                      ScanControl *control = nullptr);

// What "Add All FLAC File(s) In Folder" adds for `folder`, in the same order;
// for the command line's folder arguments.
QStringList flacFilesInFolder(const QString &folder, MessageSink &messages,
                              ScanOmissions *omissions = nullptr);

} // namespace tessaline
