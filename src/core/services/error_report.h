// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/services/message_sink.h"
#include "core/services/report_locations.h"

#include <QString>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tessaline {

// The address named at the end of every failure report.
extern const char *const SupportAddress;

// "<description>\r\nin <stamp>.<module>.<procedure> at line <N>\r\rPlease email ..."
QString errorReportText(const QString &description, const QString &location, int line);

// Runs the numbered steps of one command that can fail. A step that returns a
// failure, or a service under it that throws (Qt and the standard library
// can), is reported with its line number and the command goes on
// with the next step; nothing is undone.
//
//     Trap trap(messages, ChooseOutputFolderCommand);
//     trap.at(104, [&] { return settings.setLastOutputChoice(chosen); });
class Trap
{
public:
    Trap(MessageSink &messages, const ReportLocation &where);

    // The text between "in " and "at line ", e.g. "Quorvel2021/08/31.Form1.Form_Load ".
    QString location() const { return m_location; }

    // Runs `step`; returns false when it failed (after the report was shown).
    template <typename Step> bool at(int line, Step &&step)
    {
        try {
            if constexpr (std::is_same_v<std::invoke_result_t<Step>, Failure>) {
                if (const Failure failure = std::forward<Step>(step)()) {
                    report(line, failureClause(failure));
                    return false;
                }
            } else {
                std::forward<Step>(step)();
            }
            return true;
        } catch (const std::exception &e) {
            report(line, QString::fromStdString(e.what()));
        } catch (...) {
            report(line, QStringLiteral("Unknown error"));
        }
        return false;
    }

    void report(int line, const QString &description);
    int failures() const { return m_failures; }

private:
    MessageSink &m_messages;
    QString m_location;
    int m_failures = 0;
};

} // namespace tessaline
