// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/levels_job.h"

#include "core/preview/levels_cache.h"

#include <QMetaObject>
#include <sys/resource.h>
#include <unistd.h>

namespace tessaline {

namespace {

// The nice value of the threads that read the levels (the window's is 0).
constexpr int ReaderNiceness = 10;

} // namespace

LevelsJob::LevelsJob(LevelsCache *cache, QObject *parent) : QObject(parent), m_cache(cache) {}

LevelsJob::~LevelsJob()
{
    cancel();
}

void LevelsJob::cancel()
{
    // The generation goes up first, so every queued finished or progress call of the job being
    // cancelled compares the generation it captured and sends nothing.
    ++m_generation;
    if (m_stop)
        m_stop->store(true);
    // Join waits for the decode to see the stop flag and return, so no old thread outlives
    // cancel().
    if (m_thread.joinable())
        m_thread.join();
    m_stop.reset();
}

void LevelsJob::start(const QString &path)
{
    cancel();
    const quint64 generation = m_generation;
    m_fromCache = false;
    if (m_cache) {
        if (std::shared_ptr<const FileLevels> cached = m_cache->find(path)) {
            m_fromCache = true;
            // Queued even for a hit, so that finished arrives after start() has returned, as it
            // would after a decode.
            QMetaObject::invokeMethod(
                this,
                [this, cached, generation] {
                    if (generation == m_generation)
                        Q_EMIT finished(cached);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // A new flag for each decode; the thread holds its own copy of the pointer, so cancel()'s
    // reset does not free it under the thread.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_done = false;
    const LevelsKey key = LevelsKey::of(path);
    m_thread = std::thread([this, path, key, stop = m_stop, generation] {
        // Below the window's thread, so that it answers at once meanwhile; the
        // second half's thread inherits this.
        setpriority(PRIO_PROCESS, id_t(gettid()), ReaderNiceness);
        auto progress = [this, generation](double fraction) {
            QMetaObject::invokeMethod(
                this,
                [this, fraction, generation] {
                    if (generation == m_generation)
                        Q_EMIT progressChanged(fraction);
                },
                Qt::QueuedConnection);
        };
        auto levels = std::make_shared<FileLevels>(computeFileLevels(path, stop.get(), progress));
        m_done = true;
        // A stopped decode neither caches nor sends. m_done is set before this return too, so
        // isRunning() turns false either way.
        if (levels->stopped)
            return;
        std::shared_ptr<const FileLevels> result = std::move(levels);
        // Only levels read whole are cached; failed ones still reach finished with their error.
        if (result->ok && m_cache)
            m_cache->insert(key, result);
        QMetaObject::invokeMethod(
            this,
            [this, result, generation] {
                if (generation == m_generation)
                    Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessaline
