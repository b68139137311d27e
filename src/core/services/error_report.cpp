// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/services/error_report.h"

namespace tessaline {

const char *const SupportAddress = "support@tessaline.example";

QString errorReportText(const QString &description, const QString &location, int line)
{
    return description + QStringLiteral("\r\nin ") + location + QStringLiteral("at line ") +
           QString::number(line) +
           QStringLiteral("\r\rPlease email screenshot of this message to ") +
           QLatin1String(SupportAddress);
}

Trap::Trap(MessageSink &messages, const ReportLocation &where)
    : m_messages(messages),
      m_location(QLatin1String(where.stamp) + u'.' + QLatin1String(where.module) + u'.' +
                 QLatin1String(where.procedure) + u' ')
{}

void Trap::report(int line, const QString &description)
{
    // The failure is counted before the sink is called, so the count stays right even if showing
    // the report throws.
    ++m_failures;
    m_messages.errorReport(errorReportText(description, m_location, line));
}

} // namespace tessaline
