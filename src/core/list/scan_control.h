// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <atomic>

namespace tessaline {

// What a folder scan running away from the window is told and what it hands
// on while it goes: a request to stop, asked in its loops, and the rows found
// so far. Without one, a scan runs to its end and returns all its rows.
class ScanControl
{
public:
    virtual ~ScanControl() = default;

    // May be called from any thread; the scan ends soon after, with the rows
    // it has.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    // Called between folders with the rows found and not yet handed on, in the
    // scan's order. Taking them (leaving `rows` empty) passes them on early;
    // what is left comes back from the scan.
    virtual void rowsFound(QStringList &rows) { Q_UNUSED(rows); }

private:
    std::atomic_bool m_stop{false};
};

inline bool stopRequested(const ScanControl *control)
{
    return control && control->stopRequested();
}

} // namespace tessaline
