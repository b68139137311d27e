// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/clip_job.h"

#include <QMetaObject>

namespace tessaline {

ClipJob::ClipJob(QObject *parent) : QObject(parent) {}

ClipJob::~ClipJob()
{
    cancel();
}

void ClipJob::cancel()
{
    // Raising the generation first means any clip the old thread has already queued fails the
    // check at delivery and is dropped.
    ++m_generation;
    if (m_stop)
        m_stop->store(true);
    // The decode looks at its stop flag between frames: the wait is short.
    if (m_thread.joinable())
        m_thread.join();
    m_stop.reset();
}

void ClipJob::request(const QString &path, quint64 at, quint64 before, quint64 after)
{
    cancel();
    const quint64 generation = m_generation;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, path, at, before, after, stop = m_stop, generation] {
        PcmClip clip = decodeClip(path, at, before, after, stop.get());
        // A stop seen after decoding drops the clip here, so a cancelled request queues nothing.
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, clip = std::move(clip), generation] {
                // Checked on the owner's thread when the clip arrives: a request or cancel made
                // since posting has changed m_generation, so a stale clip is never emitted.
                if (generation == m_generation)
                    Q_EMIT clipReady(clip);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessaline
