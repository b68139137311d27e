// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preview/file_levels.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

namespace tessaline {

// Which version of a file levels belong to: its path, size and time of change.
struct LevelsKey
{
    QString path; // absolute and cleaned
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const LevelsKey &other) const
    {
        return path == other.path && size == other.size && modified == other.modified;
    }
    static LevelsKey of(const QString &path);
};

// The levels of the last few files previewed, so that reopening a preview or
// changing an option reads nothing; a file changed since is decoded again.
// Safe to use from any thread.
class LevelsCache
{
public:
    explicit LevelsCache(int capacity = 3) : m_capacity(capacity) {}
    // Null when the file is not cached or has changed since.
    std::shared_ptr<const FileLevels> find(const QString &path) const;
    // `key` taken before the decode began, so that a change during it is a miss later.
    void insert(const LevelsKey &key, std::shared_ptr<const FileLevels> levels);
    int size() const;

    // The program's one cache.
    static LevelsCache &shared();

private:
    struct Entry
    {
        LevelsKey key;
        std::shared_ptr<const FileLevels> levels;
    };
    mutable QMutex m_mutex;
    int m_capacity;
    mutable QList<Entry> m_entries; // most recently used first
};

} // namespace tessaline
