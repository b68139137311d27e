/*
 * Collects files from a folder tree with POSIX directory reads. GetSubDirectories2016 expands a
 * list of folders, each ending in "/", level by level, listing each folder's sub-folders in
 * file-manager order and recursing on each newly found level. ScanFolderTree then gathers the
 * matching regular files of every listed folder, sorted the same way. Names that do not survive
 * the file-name encoding round trip are skipped, and an optional ScanPacer is ticked throughout.
 */
#include "filelist/folder_scan.h"

#include "engine/error_report.h"
#include "engine/split_timing.h"
#include "filelist/scan_pacer.h"

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace tessaline {

namespace {

struct RawEntry
{
    QByteArray name;
    unsigned char type;
};

enum class Listing {
    Complete,
    Refused, // denied, vanished or not a folder: the folder leaves the scan list
    Broken,  // any other failure: only the work on that folder ends
};

Listing readFolder(const QByteArray &folder, std::vector<RawEntry> &entries)
{
    // An empty path lists the current directory; a failed open is sorted by errno into Refused or
    // Broken.
    DIR *dir = opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir) {
        const int error = errno;
        return (error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR)
                   ? Listing::Refused
                   : Listing::Broken;
    }
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // and read afterwards; entries read before an error stay in `entries`.
    errno = 0;
    while (const dirent *entry = readdir(dir)) {
        entries.push_back({QByteArray(entry->d_name), entry->d_type});
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    return error ? Listing::Broken : Listing::Complete;
}

bool isDot(const QByteArray &name)
{
    return name == "." || name == "..";
}

bool isOpenable(const QByteArray &path)
{
    struct stat status;
    // stat follows links, so a link to a regular file counts while a dangling link does not.
    return stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// One collator for the whole program: building an ICU collator per folder
// would cost more than the listing itself. The "C" locale compares code units
// and knows no numbers, so it gives way to plain English rules.
const QCollator &listingCollator()
{
    // Built once on first use and kept for the program's life; numeric mode puts "track2" before
    // "track10".
    static const QCollator *collator = [] {
        const QLocale system;
        auto *made = new QCollator(system.language() == QLocale::C
                                       ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : system);
        made->setNumericMode(true);
        made->setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return *collator;
}

// Names equal but for case still get a fixed order.
bool listedBefore(const QString &a, const QString &b)
{
    const int order = listingCollator().compare(a, b);
    // The code-unit tie-break keeps the order strict for std::sort: "Disc" and "disc" collate
    // equal, then "Disc" comes first.
    return order != 0 ? order < 0 : a < b;
}

struct SubFolder
{
    QString name;
    // Set when the entry itself is a symbolic link; only those get the loop check.
    bool link;
};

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
    // A target that cannot be stat'ed counts as leading back, so the link is skipped.
    if (stat(link.constData(), &target) != 0)
        return true;
    if (!parent.startsWith('/') && sameFolder(target, "."))
        return true;
    // Each prefix ending in "/" is a folder above: for "/m/a/" the loop checks "/", "/m/" and
    // "/m/a/".
    for (qsizetype i = 0; i < parent.size(); ++i) {
        if (parent.at(i) == '/' && sameFolder(target, parent.left(i + 1)))
            return true;
    }
    return sameFolder(target, parent);
}

// The sub-folders of one folder (ending in "/") appended to `found` in listing
// order.
Listing listSubFolders(const QString &folder, QStringList &found, ScanPacer *pacer)
{
    const QByteArray base = QFile::encodeName(folder);
    std::vector<RawEntry> entries;
    const Listing result = readFolder(base, entries);
    std::vector<SubFolder> subs;
    for (const RawEntry &entry : entries) {
        tick(pacer);
        if (isDot(entry.name))
            continue;
        // DT_DIR entries are taken at once; links and DT_UNKNOWN entries need stat, and every
        // other type is dropped.
        bool link = entry.type == DT_LNK;
        if (entry.type != DT_DIR) {
            if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
                continue;
            const QByteArray path = base + entry.name;
            struct stat status;
            // For an unknown type, lstat decides whether the entry is itself a link; stat then
            // follows it and requires a folder.
            if (entry.type == DT_UNKNOWN && lstat(path.constData(), &status) == 0)
                link = S_ISLNK(status.st_mode);
            if (stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
                continue;
        }
        // Folder names that would not reopen or that hold odd characters are left out.
        if (HasOddCharacters(entry.name))
            continue;
        subs.push_back({QFile::decodeName(entry.name), link});
    }
    std::sort(subs.begin(), subs.end(),
              [](const SubFolder &a, const SubFolder &b) { return listedBefore(a.name, b.name); });
    for (const SubFolder &sub : subs) {
        tick(pacer);
        const QString path = folder + sub.name + u'/';
        if (sub.link && leadsBackOnItsPath(base, QFile::encodeName(path)))
            continue;
        found.append(path);
    }
    // Returned even when the listing broke part way; sub-folders read before the error are still
    // appended.
    return result;
}

} // namespace

bool FileIsOpenable(const QString &path)
{
    return isOpenable(QFile::encodeName(path));
}

bool IsDirectory(const QString &path)
{
    struct stat status;
    return !path.isEmpty() && stat(QFile::encodeName(path).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

bool HasOddCharacters(const QString &name)
{
    // Unpaired surrogates make a name invalid UTF-16.
    if (!name.isValidUtf16())
        return true;
    // Rejects controls below 32, DEL and the range 127 to 159, and '?', besides the replacement
    // character.
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        // U+FFFD stands for bytes the file-name encoding could not read.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == 0xFFFD)
            return true;
    }
    return false;
}

bool HasOddCharacters(const QByteArray &encodedName)
{
    const QString name = QFile::decodeName(encodedName);
    return QFile::encodeName(name) != encodedName || HasOddCharacters(name);
}

bool MatchesWildcard(const QString &name, const QString &pattern)
{
    // "*.*" matches every name, even one without a dot.
    if (pattern == QLatin1String("*.*"))
        return true;
    const QString text = name.toCaseFolded();
    const QString wild = pattern.toCaseFolded();
    // Greedy match with one backtrack point: `star` is the last "*" seen and `resume` where its
    // covered text ends; '?' matches any one character.
    qsizetype t = 0, w = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (w < wild.size() && (wild.at(w) == u'?' || wild.at(w) == text.at(t))) {
            ++t;
            ++w;
        } else if (w < wild.size() && wild.at(w) == u'*') {
            star = w++;
            resume = t;
        } else if (star >= 0) {
            // After a mismatch the star swallows one more character and matching restarts: for
            // "a.flac" against "*.flac" the star covers "", then "a", and "." matches.
            w = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest; an empty pattern matches only an empty name.
    while (w < wild.size() && wild.at(w) == u'*')
        ++w;
    return w == wild.size();
}

QStringList FilesInFolder(const QString &folder, const QString &pattern, ScanPacer *pacer)
{
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    const QByteArray encodedBase = QFile::encodeName(base);
    std::vector<RawEntry> entries;
    readFolder(encodedBase, entries); // an unreadable folder simply has no files
    QStringList names;
    for (const RawEntry &entry : entries) {
        tick(pacer);
        // Only entries known to be folders are skipped here; links and unknown types are settled
        // by the stat in isOpenable.
        if (entry.type == DT_DIR)
            continue;
        const QString name = QFile::decodeName(entry.name);
        // A name that does not survive the round trip could never be opened again.
        if (QFile::encodeName(name) != entry.name || !MatchesWildcard(name, pattern))
            continue;
        if (isOpenable(encodedBase + entry.name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), listedBefore);
    return names;
}

void GetSubDirectories2016(QStringList &list, bool recurse, MessageSink &messages, ScanPacer *pacer)
{
    Trap trap(messages, QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"),
              QStringLiteral("Dremmond2021/08/31"));
    QStringList found;
    // Index loop, not range-for, because refused folders are removed from `list` while it is
    // walked.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString folder = list.at(i);
        bool enter = false;
        trap.at(108, [&] {
            tick(pacer);
            enter = IsDirectory(folder) && QFile::encodeName(folder).size() < PATH_MAX;
        });
        if (!enter)
            continue;
        Listing result = Listing::Broken;
        try {
            result = listSubFolders(folder, found, pacer);
        } catch (...) {
            // Ends the work on this folder only, as a failed listing does.
        }
        if (result == Listing::Refused) {
            // indexOf finds the first copy of the folder, at or before i, so i steps back to visit
            // the entry that moved into that place.
            const qsizetype at = list.indexOf(folder);
            if (at >= 0) {
                list.removeAt(at);
                if (at <= i)
                    --i;
            }
        }
    }
    // One recursive call handles the whole new level and appends deeper levels to `found`, so the
    // list ends up as the given folders, their children, then grandchildren; refused sub-folders
    // are dropped by that call.
    if (recurse && !found.isEmpty())
        trap.at(150, [&] { GetSubDirectories2016(found, true, messages, pacer); });
    trap.at(152, [&] {
        list.reserve(list.size() + found.size());
        for (const QString &sub : std::as_const(found)) {
            if (IsDirectory(sub)) {
                tick(pacer);
                list.append(sub);
            }
        }
    });
}

QString ScannedFilePath(const QString &scanFolder, const QString &name)
{
    // `scanFolder` ends in "/", which is dropped and put back: "/m/a/" and "x.flac" give
    // "/m/a/x.flac" before NormPath.
    return NormPath(scanFolder.left(scanFolder.size() - 1) + u'/' + name);
}

void AppendFolderFiles(const QString &scanFolder, const QString &pattern, QStringList &rows,
                       ScanPacer *pacer)
{
    const QString folder = scanFolder.left(scanFolder.size() - 1);
    const QStringList names = FilesInFolder(folder, pattern, pacer);
    for (const QString &name : names) {
        tick(pacer);
        // Office and editor lock files.
        if (name.startsWith(u'~'))
            continue;
        const QString path = folder + u'/' + name;
        if (FileIsOpenable(path))
            rows.append(NormPath(path));
    }
}

QStringList ScanFolderTree(const QString &folder, const QString &pattern, MessageSink &messages,
                           ScanPacer *pacer)
{
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, messages, pacer);
    QStringList rows;
    for (const QString &scanFolder : std::as_const(folders))
        AppendFolderFiles(scanFolder, pattern, rows, pacer);
    return rows;
}

QStringList flacFilesInFolder(const QString &folder, MessageSink &messages)
{
    return ScanFolderTree(folder, QStringLiteral("*.flac"), messages);
}

} // namespace tessaline
