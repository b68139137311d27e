#pragma once

#include <QElapsedTimer>

namespace tessaline {

// Lets the window repaint and take other commands while a long scan runs on the
// user-interface thread: pending events are processed once `interval`
// milliseconds have passed since the last time, the clock being read at every
// 16th call.
class ScanPacer
{
public:
    explicit ScanPacer(int intervalMs = 25);
    void tick()
    {
        // Reading the clock costs more than most steps between ticks; a few
        // steps, even slow ones on a network share, stay well inside the interval.
        if (++m_ticks < 16)
            return;
        m_ticks = 0;
        if (m_timer.elapsed() >= m_interval)
            processEvents();
    }

private:
    void processEvents();

    QElapsedTimer m_timer;
    int m_interval;
    int m_ticks = 0;
};

// Nothing to pace on the command line.
inline void tick(ScanPacer *pacer)
{
    if (pacer)
        pacer->tick();
}

} // namespace tessaline
