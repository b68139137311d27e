// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tessaline {

// The main window's pointer as long commands and the list's removal commands
// see it: the hourglass while busy, the window's ordinary pointer otherwise.
class BusyPointer
{
public:
    virtual ~BusyPointer() = default;
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
};

// A pointer nobody sees, for work done without a window: it only keeps the
// state, so that code which saves and restores it still behaves.
class UnseenPointer : public BusyPointer
{
public:
    bool isBusy() const override { return m_busy; }
    void setBusy(bool busy) override { m_busy = busy; }

private:
    bool m_busy = false;
};

} // namespace tessaline
