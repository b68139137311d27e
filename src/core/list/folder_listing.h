// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace tessaline {

// Low-level folder reading for the folder scan: one pass of readdir per
// folder, the file tests, and the listing order.

enum class Listing {
    Complete,
    NotFolder, // missing or not a folder: nothing to list, the entry stays
    Refused,   // listing denied: the folder leaves the scan list
    Broken,    // any other failure: only the work on that folder ends
};

struct ListedEntry
{
    QStringView name;   // in the names of its FolderEntries
    unsigned char type; // DT_* of readdir
    bool link = false;
};

// An entry whose name is not valid UTF-8: it cannot be shown or handed on as
// text, so the scan leaves it out and says so.
struct UndecodableEntry
{
    QByteArray name;
    unsigned char type; // DT_* of readdir
};

// One folder as read in one pass.
struct FolderEntries
{
    QByteArray base; // the folder's path, ending in "/"
    // The names of the entries one after another: one allocation for a folder
    // instead of one per name. Copies share it; it is never changed once read.
    QString names;
    // All but "." and ".." and names that are not valid in the file-name
    // encoding (they could never be opened again by their path), in disk order.
    std::vector<ListedEntry> entries;
    // A folder that can be read but not searched lists names whose status
    // cannot be read.
    bool searchable = false;
    std::vector<UndecodableEntry> undecodable;
};

// Reads the folder `base` (ending in "/").
FolderEntries readFolder(const QByteArray &base, Listing *status);
// Regular file (links followed) with a readable status.
bool isOpenableEntry(const FolderEntries &folder, const ListedEntry &entry);
// Folder (links followed); sets entry.link when the name is a symbolic link.
bool isFolderEntry(const FolderEntries &folder, ListedEntry &entry);
// The same two tests for an entry whose name is not valid UTF-8.
bool isOpenableEntry(const FolderEntries &folder, const UndecodableEntry &entry);
bool isFolderEntry(const FolderEntries &folder, const UndecodableEntry &entry);

// The files of the folders read while their sub-folders were listed, so that
// the file pass need not read every folder a second time.
class FolderCache
{
public:
    void keep(const QString &folder, FolderEntries files);
    // Moves the kept files of `folder` into `files`; false when none are kept.
    bool take(const QString &folder, FolderEntries &files);

private:
    QHash<QString, FolderEntries> m_folders;
};

// A file manager's order (see listingOrder).
void sortListed(std::vector<ListedEntry> &entries);
void sortNames(QStringList &names);

} // namespace tessaline
