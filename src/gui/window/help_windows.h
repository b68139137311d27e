// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tessaline {

// The manual in a window of its own, which stays open beside the main window:
// a manual page as man sets it, a README as formatted text.
class ManualWindow : public QDialog
{
    Q_OBJECT
public:
    // `file`: the manual to show ("" when none is installed).
    explicit ManualWindow(const QString &file, QWidget *parent = nullptr);
    QString text() const;

private:
    QTextBrowser *m_view;
};

} // namespace tessaline
