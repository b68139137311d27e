// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// Builds a folder tree from short descriptions under `root`: "a/b/" makes a
// folder, "a/x.flac" a small file (and its folders).
inline bool makeTree(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = root + u'/' + entry;
        if (entry.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("fLaC") != 4)
            return false;
    }
    return true;
}

// makeTree on a `root` that is first emptied of whatever an earlier case left;
// `root` exists afterwards even with no entries.
inline bool remakeTree(const QString &root, const QStringList &entries = {})
{
    QDir(root).removeRecursively();
    return QDir().mkpath(root) && makeTree(root, entries);
}

// `names` with `root` + "/" in front of each.
inline QStringList under(const QString &root, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths.append(root + u'/' + name);
    return paths;
}
