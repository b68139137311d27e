// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"

#include <QElapsedTimer>
#include <atomic>
#include <mutex>

namespace tessaline {

// Passes a cut's news to its observer (if any) one call at a time, whichever
// thread it comes from, and keeps progress calls to about twenty a second.
class FlacCutReporter
{
public:
    explicit FlacCutReporter(FlacCutObserver *observer) : m_observer(observer) { m_clock.start(); }

    template <typename Call> void tell(Call call)
    {
        if (!m_observer)
            return;
        std::lock_guard lock(m_mutex);
        call(*m_observer);
    }

    void addDone(quint64 samples)
    {
        const quint64 done = m_done.fetch_add(samples) + samples;
        if (!m_observer)
            return;
        std::lock_guard lock(m_mutex);
        const qint64 now = m_clock.elapsed();
        if (now - m_lastReport < ProgressIntervalMs)
            return;
        m_lastReport = now;
        m_observer->samplesDone(std::max(done, m_done.load()));
    }

    void finalDone()
    {
        tell([this](FlacCutObserver &o) { o.samplesDone(m_done.load()); });
    }

private:
    static constexpr qint64 ProgressIntervalMs = 50;
    FlacCutObserver *m_observer;
    std::mutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_lastReport = -ProgressIntervalMs;
    std::atomic<quint64> m_done{0};
};

} // namespace tessaline
