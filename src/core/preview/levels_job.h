// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preview/file_levels.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace tessaline {

class LevelsCache;

// Computes a file's levels on a thread of its own, or takes them from the
// cache; reports on the thread that owns the job. Destroying the job stops
// the decode and waits for it (one frame at most).
class LevelsJob : public QObject
{
    Q_OBJECT
public:
    explicit LevelsJob(LevelsCache *cache, QObject *parent = nullptr);
    ~LevelsJob() override;

    // Cancels any decode under way first. A cached file finishes at once
    // (queued), without decoding.
    void start(const QString &path);
    void cancel();
    bool isRunning() const { return m_thread.joinable() && !m_done; }
    // Whether the last start() found its levels in the cache.
    bool fromCache() const { return m_fromCache; }

Q_SIGNALS:
    void progressChanged(double fraction);
    // Levels with ok false carry their error; a cancelled decode sends nothing.
    void finished(std::shared_ptr<const tessaline::FileLevels> levels);

private:
    LevelsCache *m_cache;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::atomic<bool> m_done{false};
    bool m_fromCache = false;
    quint64 m_generation = 0;
};

} // namespace tessaline
