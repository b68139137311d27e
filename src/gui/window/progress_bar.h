// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/progress_sink.h"

#include <QProgressBar>

namespace tessaline {

// The window's progress bar: a bar from 0 to 100 with a one-line text shown exactly as set.
// QProgressBar's own format would read "%p", "%v" or "%m" in a file name as
// placeholders, so the text is kept apart from it.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    QString text() const override { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

// The split run's view of the window's progress bar.
class ProgressBarSink : public ProgressSink
{
public:
    explicit ProgressBarSink(ProgressBar *bar) : m_bar(bar) {}
    int value() const override;
    void setValue(int value) override;
    QString text() const override;
    void setText(const QString &text) override;

private:
    ProgressBar *m_bar;
};

} // namespace tessaline
