#pragma once

#include <QElapsedTimer>

namespace tessaline {

// Lets the window repaint and take other commands while a long scan runs on the
// user-interface thread: pending events are processed whenever `interval`
// milliseconds have passed since the last time, however fine-grained the calls.
class ScanPacer
{
public:
    explicit ScanPacer(int intervalMs = 25);
    void tick()
    {
        if (m_timer.elapsed() >= m_interval)
            processEvents();
    }

private:
    void processEvents();

    QElapsedTimer m_timer;
    int m_interval;
};

// Nothing to pace on the command line.
inline void tick(ScanPacer *pacer)
{
    if (pacer)
        pacer->tick();
}

} // namespace tessaline
