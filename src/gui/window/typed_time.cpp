// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/typed_time.h"

#include "core/services/message_sink.h"
#include "core/settings/application_title.h"
#include "core/timing/split_timing.h"

namespace tessaline {

namespace {

// Counts what the time reader would have reported, without showing it.
class ReportCounter : public MessageSink
{
public:
    // Any message from the time reader, informational or error, counts as a report, and any report
    // makes the typed time unusable.
    void information(const QString &) override { ++reports; }
    void errorReport(const QString &) override { ++reports; }
    int reports = 0;
};

} // namespace

const char *const UnusableTimeMessage =
    "Please type the time as minutes:seconds, longer than zero, for example 7:30.";

// A time is usable only when reading it reported nothing, turning it into seconds did not
// overflow, and those seconds are above zero; text that reads cleanly as zero seconds still fails
// the last test.
bool isUsableTypedTime(const QString &text)
{
    // The counter takes the reader's messages, so checking a typed time never shows them to the
    // user.
    ReportCounter counter;
    const double value = minutesSecondsValue(text, counter);
    bool overflow = false;
    const qint64 seconds = secondsOf(value, &overflow);
    return counter.reports == 0 && !overflow && seconds > 0;
}

QString typedTimeTitle(const QString &path)
{
    // When the path has no file name part, as with an empty path, the title is the program's title
    // alone, with no " - " before it.
    const QString name = fileNamePart(path);
    return name.isEmpty() ? applicationTitle() : name + QStringLiteral(" - ") + applicationTitle();
}

} // namespace tessaline
