// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// Where the program's modal messages go: message boxes in the window, stderr on
// the command line, a recorder in tests. Every text is shown exactly as given.
class MessageSink
{
public:
    virtual ~MessageSink() = default;

    // An ordinary message with an OK button, titled with the application title.
    virtual void information(const QString &text) = 0;
    // The failure report of a trapped command: title "Application Error",
    // exclamation icon, OK only. `text` is the whole report (see errorReportText).
    virtual void errorReport(const QString &text) = 0;
};

// For callers that have nowhere to show messages (a drop before the window has
// handed over its context, a run started without a sink).
class SilentMessages : public MessageSink
{
public:
    void information(const QString &) override {}
    void errorReport(const QString &) override {}
};

} // namespace tessaline
