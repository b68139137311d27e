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

} // namespace tessaline
