// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/folder_listing.h"

#include "core/list/folder_scan.h"
#include "core/list/listing_order.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaline {

namespace {

bool isRegular(const char *path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

FolderEntries readFolder(const QByteArray &base, Listing *status)
{
    FolderEntries folder;
    folder.base = base;
    DIR *dir = opendir(base.isEmpty() ? "." : base.constData());
    if (!dir) {
        const int error = errno;
        *status = (error == ENOENT || error == ENOTDIR) ? Listing::NotFolder
                  : (error == EACCES || error == EPERM) ? Listing::Refused
                                                        : Listing::Broken;
        return folder;
    }
    folder.searchable = faccessat(dirfd(dir), ".", X_OK, AT_EACCESS) == 0;
    std::vector<qsizetype> ends;
    errno = 0;
    while (const dirent *entry = readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..") {
        } else if (!name.isValidUtf8()) {
            folder.undecodable.push_back({name.toByteArray(), entry->d_type});
        } else {
            // Plain ASCII, the common case, goes in without a string of its own.
            const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
            if (std::all_of(name.begin(), name.end(), ascii))
                folder.names.append(QLatin1StringView(name));
            else
                folder.names.append(QString::fromUtf8(name));
            folder.entries.push_back({{}, entry->d_type});
            ends.push_back(folder.names.size());
        }
        errno = 0;
    }
    *status = errno != 0 ? Listing::Broken : Listing::Complete;
    closedir(dir);
    // Byte order: the collator cannot order what is not text, and the message
    // that names them should not change from one scan to the next.
    std::sort(folder.undecodable.begin(), folder.undecodable.end(),
              [](const UndecodableEntry &a, const UndecodableEntry &b) { return a.name < b.name; });
    // The names are in place only now that the buffer has stopped growing.
    const QStringView names(folder.names);
    for (std::size_t i = 0, from = 0; i < ends.size(); from = ends[i++])
        folder.entries[i].name = names.mid(from, ends[i] - from);
    return folder;
}

bool isOpenableEntry(const FolderEntries &folder, const ListedEntry &entry)
{
    // The listing already tells a plain file: asking each of 100,000 files for
    // its status would cost more than reading all the folders.
    if (entry.type == DT_REG && folder.searchable)
        return true;
    return isRegular(QByteArray(folder.base + entry.name.toUtf8()).constData());
}

bool isOpenableEntry(const FolderEntries &folder, const UndecodableEntry &entry)
{
    if (entry.type == DT_REG && folder.searchable)
        return true;
    return entry.type != DT_DIR && isRegular(QByteArray(folder.base + entry.name).constData());
}

bool isFolderEntry(const FolderEntries &folder, const UndecodableEntry &entry)
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat status;
    return stat(QByteArray(folder.base + entry.name).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

bool isFolderEntry(const FolderEntries &folder, ListedEntry &entry)
{
    entry.link = entry.type == DT_LNK;
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    const QByteArray path = folder.base + entry.name.toUtf8();
    struct stat status;
    if (entry.type == DT_UNKNOWN && lstat(path.constData(), &status) == 0)
        entry.link = S_ISLNK(status.st_mode);
    return stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

void FolderCache::keep(const QString &folder, FolderEntries files)
{
    // insert() takes the value by const reference: it would copy every entry.
    m_folders.emplace(folder, std::move(files));
}

bool FolderCache::take(const QString &folder, FolderEntries &files)
{
    const auto found = m_folders.find(folder);
    if (found == m_folders.end())
        return false;
    files = std::move(found.value());
    m_folders.erase(found);
    return true;
}

void sortListed(std::vector<ListedEntry> &entries)
{
    std::vector<QStringView> names;
    names.reserve(entries.size());
    for (const ListedEntry &entry : entries)
        names.push_back(entry.name);
    std::vector<ListedEntry> sorted;
    sorted.reserve(entries.size());
    for (int at : listingOrder(names))
        sorted.push_back(std::move(entries[at]));
    entries.swap(sorted);
}

void sortNames(QStringList &names)
{
    const std::vector<QStringView> views(names.begin(), names.end());
    QStringList sorted;
    sorted.reserve(names.size());
    for (int at : listingOrder(views))
        sorted.append(names[at]);
    names.swap(sorted);
}

bool isOpenableFile(const QString &path)
{
    return !path.isEmpty() && isRegular(QFile::encodeName(path).constData());
}

bool hasOddCharacters(QStringView name)
{
    // A lone surrogate has no UTF-8 form, so no file can bear that name.
    return !name.isValidUtf16();
}

bool hasOddCharacters(const QByteArray &encodedName)
{
    return !QByteArrayView(encodedName).isValidUtf8();
}

bool matchesWildcard(QStringView name, QStringView pattern)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    const auto same = [](QChar a, QChar b) {
        const char16_t x = a.unicode(), y = b.unicode();
        if (x == y)
            return true;
        // Two ASCII characters fold alike only as the two cases of a letter;
        // the full folding is slow and needed for the rest (a Kelvin sign
        // folds to "k").
        if (x < 0x80 && y < 0x80)
            return (x | 0x20) == (y | 0x20) && (x | 0x20) >= u'a' && (x | 0x20) <= u'z';
        return QChar::toCaseFolded(x) == QChar::toCaseFolded(y);
    };
    // "*.flac" and the like, the scan's own patterns: only the name's end counts.
    const QStringView tail = pattern.mid(1);
    const auto wild = [](QChar c) { return c == u'*' || c == u'?'; };
    if (pattern.startsWith(u'*') && std::none_of(tail.begin(), tail.end(), wild)) {
        if (name.size() < tail.size())
            return false;
        const QStringView end = name.right(tail.size());
        for (qsizetype i = 0; i < tail.size(); ++i) {
            if (!same(tail[i], end[i]))
                return false;
        }
        return true;
    }
    qsizetype t = 0, w = 0, star = -1, resume = 0;
    while (t < name.size()) {
        // A star in the pattern is a wildcard even against a star in the name.
        if (w < pattern.size() && pattern.at(w) == u'*') {
            star = w++;
            resume = t;
        } else if (w < pattern.size() &&
                   (pattern.at(w) == u'?' || same(pattern.at(w), name.at(t)))) {
            ++t;
            ++w;
        } else if (star >= 0) {
            w = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (w < pattern.size() && pattern.at(w) == u'*')
        ++w;
    return w == pattern.size();
}

} // namespace tessaline
