// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/progress_bar.h"

#include <algorithm>

namespace tessaline {

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void ProgressBar::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The file at work, for screen readers, which read the bar's value only.
    setAccessibleDescription(text == QLatin1String("Progress Bar") ? QString() : text);
    update();
    Q_EMIT textChanged(m_text);
}

int ProgressBarSink::value() const
{
    return m_bar->value();
}

void ProgressBarSink::setValue(int value)
{
    m_bar->setValue(std::clamp(value, 0, 100));
}

QString ProgressBarSink::text() const
{
    return m_bar->text();
}

void ProgressBarSink::setText(const QString &text)
{
    m_bar->setText(text);
}

} // namespace tessaline
