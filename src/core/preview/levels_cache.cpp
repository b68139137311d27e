// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/levels_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace tessaline {

LevelsKey LevelsKey::of(const QString &path)
{
    const QFileInfo info(path);
    LevelsKey key;
    // The path is made absolute and cleaned, so that two spellings of one file give one key; a
    // file that does not exist keeps size -1 and a null time, which find() and insert() both turn
    // away.
    key.path = QDir::cleanPath(info.absoluteFilePath());
    if (info.exists()) {
        key.size = info.size();
        key.modified = info.lastModified();
    }
    return key;
}

std::shared_ptr<const FileLevels> LevelsCache::find(const QString &path) const
{
    const LevelsKey key = LevelsKey::of(path);
    if (key.size < 0)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key.path != key.path)
            continue;
        // Same path but another size or time means the file changed, so its stale entry is dropped
        // at once rather than left to age out.
        if (!(m_entries[i].key == key)) {
            m_entries.removeAt(i);
            return nullptr;
        }
        // Moving the hit to the front lets insert()'s trimming from the back drop the least
        // recently used entry.
        m_entries.move(i, 0);
        return m_entries.first().levels;
    }
    return nullptr;
}

void LevelsCache::insert(const LevelsKey &key, std::shared_ptr<const FileLevels> levels)
{
    if (!levels || key.size < 0)
        return;
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key.path == key.path) {
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.prepend({key, std::move(levels)});
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
}

int LevelsCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

LevelsCache &LevelsCache::shared()
{
    static LevelsCache cache;
    return cache;
}

} // namespace tessaline
