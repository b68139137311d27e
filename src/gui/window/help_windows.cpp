// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/help_windows.h"

#include "core/help/program_info.h"

#include <QFontDatabase>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tessaline {

ManualWindow::ManualWindow(const QString &file, QWidget *parent)
    : QDialog(parent), m_view(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("Manual"));
    setWindowTitle(QStringLiteral("Tessaline Manual"));
    // Closing the window deletes it, and m_view goes with it; text() can only be called while the
    // window is open.
    setAttribute(Qt::WA_DeleteOnClose);
    // QFont() is the application's default font, set here in place of any font passed down from
    // the parent.
    setFont(QFont());
    m_view->setObjectName(QStringLiteral("ManualText"));
    m_view->setAccessibleName(QStringLiteral("Manual"));
    m_view->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // With no file, nothing is read: the result holds an empty string, so problem stays empty.
    const Result<QString> read = file.isEmpty() ? Result<QString>(QString()) : manualText(file);
    const QString text = read.valueOr(QString());
    const QString problem = read.failure().text;
    if (file.isEmpty() || text.isEmpty()) {
        m_view->setPlainText(
            (file.isEmpty()
                 ? QStringLiteral("The manual is not installed.")
                 : QStringLiteral("The manual %1 cannot be shown: %2.").arg(file, problem)) +
            QStringLiteral("\n\nIn a terminal, \"man tessaline\" shows it where it is installed; "
                           "\"tessaline-split --help\" lists the command line's options."));
    } else if (file.contains(QLatin1String(".md"))) {
        m_view->setMarkdown(text);
    } else {
        // man sets its page in columns of fixed width.
        m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_view->setLineWrapMode(QTextEdit::NoWrap);
        m_view->setPlainText(text);
    }
    // The window is 84 'x' widths of the view's current font plus 40 pixels wide, so a man page
    // gets its fixed font measured. With 7-pixel characters that is 588 + 40 = 628 by 600.
    const int columns = m_view->fontMetrics().horizontalAdvance(QString(84, u'x'));
    resize(columns + 40, 600);
}

QString ManualWindow::text() const
{
    // For Markdown this returns the text as shown, without the markup.
    return m_view->toPlainText();
}

} // namespace tessaline
