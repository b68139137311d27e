// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/folder_scan.h"

#include "core/files/display_text.h"
#include "core/list/folder_listing.h"
#include "core/list/scan_control.h"
#include "core/services/error_report.h"
#include "core/timing/split_timing.h"

#include <QFile>

#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace tessaline {

namespace {

constexpr qsizetype NamedOmissions = 5;

bool sameFolder(const struct stat &a, const QByteArray &path)
{
    struct stat b;
    return stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link whose target is the parent or any folder above it would make the scan
// go round for ever.
bool leadsBackOnItsPath(const QByteArray &parent, const QByteArray &link)
{
    struct stat target;
    if (stat(link.constData(), &target) != 0)
        return true;
    if (!parent.startsWith('/') && sameFolder(target, "."))
        return true;
    for (qsizetype i = 0; i < parent.size(); ++i) {
        if (parent.at(i) == '/' && sameFolder(target, parent.left(i + 1)))
            return true;
    }
    return sameFolder(target, parent);
}

// What the passes of one tree scan share.
struct TreeScan
{
    FolderCache *cache = nullptr;
    ScanOmissions *omissions = nullptr;
    const ScanControl *control = nullptr;
};

// The sub-folders of one folder (ending in "/") appended to `found` in listing
// order; its other entries kept in the cache for the file pass.
Listing readSubfolders(const QString &folder, QStringList &found, const TreeScan &scan)
{
    FolderCache *const cache = scan.cache;
    Listing status = Listing::Complete;
    FolderEntries listed = readFolder(QFile::encodeName(folder), &status);
    FolderEntries files{listed.base, listed.names, {}, listed.searchable, {}};
    if (cache)
        files.entries.reserve(listed.entries.size());
    std::vector<ListedEntry> subs;
    for (ListedEntry &entry : listed.entries) {
        // A folder of 100,000 links costs a status read each.
        if (stopRequested(scan.control))
            return Listing::Broken;
        if (!isFolderEntry(listed, entry)) {
            if (cache)
                files.entries.push_back(std::move(entry));
        } else {
            subs.push_back(std::move(entry));
        }
    }
    if (scan.omissions) {
        for (const UndecodableEntry &entry : listed.undecodable) {
            if (isFolderEntry(listed, entry))
                scan.omissions->addUndecodable(listed.base + entry.name + '/', true);
        }
    }
    if (cache) {
        files.undecodable = std::move(listed.undecodable);
    }
    if (cache && status == Listing::Complete)
        cache->keep(folder, std::move(files));
    sortListed(subs);
    for (const ListedEntry &sub : subs) {
        if (sub.link && leadsBackOnItsPath(listed.base, listed.base + sub.name.toUtf8() + '/'))
            continue;
        found.append(folder + sub.name + u'/');
    }
    return status;
}

// The matching files of a folder that pass the open test, sorted.
std::vector<ListedEntry> matchingFiles(FolderEntries &folder, const QString &pattern)
{
    std::vector<ListedEntry> files;
    files.reserve(folder.entries.size());
    for (ListedEntry &entry : folder.entries) {
        if (entry.type == DT_DIR || !matchesWildcard(entry.name, pattern) ||
            !isOpenableEntry(folder, entry))
            continue;
        files.push_back(std::move(entry));
    }
    sortListed(files);
    return files;
}

} // namespace

QStringList filesInFolder(const QString &folder, const QString &pattern)
{
    Listing status;
    FolderEntries listed =
        readFolder(QFile::encodeName(folder.endsWith(u'/') ? folder : folder + u'/'), &status);
    QStringList names; // an unreadable folder simply has no files
    for (const ListedEntry &file : matchingFiles(listed, pattern))
        names.append(file.name.toString());
    return names;
}

namespace {

// One depth of the listing, then the deeper ones by recursion; returns the
// number of folders appended to `list`.
qsizetype listDepth(QStringList &list, bool recurse, MessageSink &messages, const TreeScan &scan,
                    std::vector<bool> *listed = nullptr)
{
    Trap trap(messages, FolderScanSteps);
    QStringList found;
    // Which entries of `list` were read as folders here, for the caller.
    std::vector<bool> read(list.size(), false);
    for (qsizetype i = 0; i < list.size() && !stopRequested(scan.control); ++i) {
        const QString folder = list.at(i);
        bool enter = false;
        trap.at(108, [&] { enter = QFile::encodeName(folder).size() < PATH_MAX; });
        if (!enter)
            continue;
        // Opening the folder is the folder test: what is not a folder (any
        // more) stays in the list untouched; a denied folder leaves it.
        Listing result = Listing::Broken;
        try {
            result = readSubfolders(folder, found, scan);
        } catch (...) {
            // Ends the work on this folder only, as a failed listing does.
        }
        read[i] = result == Listing::Complete;
        if (result == Listing::Refused) {
            const qsizetype at = list.indexOf(folder);
            if (at >= 0) {
                list.removeAt(at);
                read.erase(read.begin() + at);
                if (at <= i)
                    --i;
            }
        }
    }
    if (listed)
        *listed = std::move(read);
    qsizetype deeper = 0;
    std::vector<bool> foundRead;
    if (recurse && !found.isEmpty() && !stopRequested(scan.control))
        trap.at(150, [&] { deeper = listDepth(found, true, messages, scan, &foundRead); });
    qsizetype appended = 0;
    trap.at(152, [&] {
        list.reserve(list.size() + found.size());
        // Deeper folders were tested by the call that listed them; a folder
        // read there needs no second look.
        const qsizetype own = found.size() - deeper;
        for (qsizetype k = 0; k < found.size(); ++k) {
            const bool wasRead = k < qsizetype(foundRead.size()) && foundRead[k];
            if (k >= own || wasRead || isDirectory(found.at(k))) {
                list.append(found.at(k));
                ++appended;
            }
        }
    });
    return appended;
}

} // namespace

void listSubfolders(QStringList &list, bool recurse, MessageSink &messages, FolderCache *cache,
                    ScanOmissions *omissions, const ScanControl *control)
{
    listDepth(list, recurse, messages, TreeScan{cache, omissions, control});
}

QString scannedFilePath(const QString &scanFolder, const QString &name)
{
    return normalizedPath(scanFolder.left(scanFolder.size() - 1) + u'/' + name);
}

void appendFolderFiles(const QString &scanFolder, const QString &pattern, QStringList &rows,
                       FolderCache *cache, ScanOmissions *omissions, const ScanControl *control)
{
    FolderEntries listed;
    if (!cache || !cache->take(scanFolder, listed)) {
        Listing status;
        listed =
            readFolder(QFile::encodeName(scanFolder.left(scanFolder.size() - 1) + u'/'), &status);
    }
    // Names hold no "/", so the folder part is normalised once for all of them.
    const QString folderPrefix = scannedFilePath(scanFolder, QString());
    for (const ListedEntry &file : matchingFiles(listed, pattern)) {
        if (stopRequested(control))
            return;
        // Lock files of office programs and editors. The second open test looks
        // again only at links and entries of unknown type: a plain file is taken
        // on the listing's word, as a status read per file would cost more than
        // the whole scan (a file removed since then fails in the split run).
        if (file.name.startsWith(u'~')) {
            if (omissions)
                ++omissions->lockFiles;
            continue;
        }
        if (!isOpenableEntry(listed, file))
            continue;
        // One allocation per row: 100,000 of them add up.
        QString row;
        row.reserve(folderPrefix.size() + file.name.size());
        row.append(folderPrefix).append(file.name);
        rows.append(std::move(row));
    }
    if (!omissions)
        return;
    // Only the files the scan would otherwise have added: the undecodable bytes
    // read as U+FFFD still show whether the name matches.
    for (const UndecodableEntry &file : listed.undecodable) {
        if (matchesWildcard(QString::fromUtf8(file.name), pattern) && isOpenableEntry(listed, file))
            omissions->addUndecodable(listed.base + file.name, false);
    }
}

void appendFolderTree(const QString &folder, const QString &pattern, MessageSink &messages,
                      QStringList &rows, ScanOmissions *omissions, ScanControl *control)
{
    QStringList folders{folder + u'/'};
    FolderCache cache;
    listSubfolders(folders, true, messages, &cache, omissions, control);
    for (const QString &scanFolder : std::as_const(folders)) {
        if (stopRequested(control))
            return;
        appendFolderFiles(scanFolder, pattern, rows, &cache, omissions, control);
        if (control)
            control->rowsFound(rows);
    }
}

QStringList scanFolderTree(const QString &folder, const QString &pattern, MessageSink &messages,
                           ScanOmissions *omissions, ScanControl *control)
{
    QStringList rows;
    appendFolderTree(folder, pattern, messages, rows, omissions, control);
    return rows;
}

void ScanOmissions::addUndecodable(const QByteArray &path, bool folder)
{
    ++(folder ? folders : files);
    if (firstPaths.size() < NamedOmissions)
        firstPaths.append(path);
}

QString omissionsMessage(const ScanOmissions &omissions)
{
    const auto counted = [](qsizetype n, const char *one, const char *many) -> QString {
        return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
    };
    QString text;
    const qsizetype undecodable = omissions.files + omissions.folders;
    if (undecodable > 0) {
        text = counted(omissions.files, "file", "files") + QStringLiteral(" and ") +
               counted(omissions.folders, "folder", "folders") +
               QStringLiteral(" were left out: their names are not valid UTF-8, so they cannot "
                              "be shown or passed on as text. Rename them to add them.");
        for (const QByteArray &path : omissions.firstPaths)
            text += u'\n' + escapedBytes(path);
        if (undecodable > omissions.firstPaths.size())
            text += QStringLiteral("\n… and ") +
                    QString::number(undecodable - omissions.firstPaths.size()) +
                    QStringLiteral(" more.");
    }
    if (omissions.lockFiles > 0) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += counted(omissions.lockFiles, "file was", "files were") +
                QStringLiteral(" left out because the name begins with \"~\" (the lock files of "
                               "office programs and editors).");
    }
    return text;
}

QStringList flacFilesInFolder(const QString &folder, MessageSink &messages,
                              ScanOmissions *omissions)
{
    return scanFolderTree(folder, QStringLiteral("*.flac"), messages, omissions);
}

} // namespace tessaline
