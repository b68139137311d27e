// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/message_sink.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tessaline::cli {

// stderr, for messages: "tessaline-split: " before the text, control
// characters shown as "\xHH" (a name must not retitle or clear the
// terminal), a line break at the end.
void printError(const QString &text);
// The way out of a usage error: the line, then where help is.
void printUsageError(const QString &text);
// stdout, control characters shown as "\xHH". False when the text did not
// reach its reader (a full device, a closed pipe); the first such failure is
// said on stderr ("write error: " and the system's reason).
bool printOut(const QString &text);
// stdout as it is: JSON escapes every control character itself.
bool printJson(const QByteArray &line);
// stderr as it is, for the progress line's own terminal commands.
void printRawErr(const QString &text);
// Qt's own warnings go through printError too: no line reaches the terminal
// without the program's name.
void prefixQtMessages();

// How progress is shown on stderr.
enum class ProgressStyle {
    Terminal, // one line redrawn in place
    Log,      // plain lines: a log, a pipe, or a terminal that takes no commands (TERM=dumb)
    Quiet,    // none (--quiet)
};
ProgressStyle progressStyle(bool quiet);
// The terminal's width on stderr, 0 when unknown.
int terminalColumns();
// The line as the terminal shows it: control characters as "?", cut where it
// would reach `columns` (0: no limit), wide letters counted twice.
QString fitToColumns(const QString &line, int columns);

// The run's messages on stderr. `beforeOutput` is called first (it ends a
// progress line drawn in place); `quiet` leaves out what is no error.
class StderrMessages : public MessageSink
{
public:
    StderrMessages(std::function<void()> beforeOutput, bool quiet)
        : m_beforeOutput(std::move(beforeOutput)), m_quiet(quiet)
    {}
    void information(const QString &text) override;
    void errorReport(const QString &text) override;
    // A message that is an error whatever it is shown with.
    void error(const QString &text);

private:
    std::function<void()> m_beforeOutput;
    bool m_quiet;
};

} // namespace tessaline::cli
