// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preview/cut_audio.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace tessaline {

// Decodes the audio around a cut on a thread of its own and reports on the
// thread that owns the job, so that the window stays free meanwhile. A new
// request stops the one under way: only the clip last asked for arrives.
class ClipJob : public QObject
{
    Q_OBJECT
public:
    explicit ClipJob(QObject *parent = nullptr);
    ~ClipJob() override;

    // The samples [at - before, at + after) of `path`, as decodeClip() gives them.
    void request(const QString &path, quint64 at, quint64 before, quint64 after);
    void cancel();

Q_SIGNALS:
    // A clip that cannot be decoded carries its failure; a stopped one sends nothing.
    void clipReady(const tessaline::PcmClip &clip);

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    quint64 m_generation = 0;
};

} // namespace tessaline
