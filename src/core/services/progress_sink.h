// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// The progress bar of a split run: a value 0..100 and a one-line text.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0; // values beyond 0..100 are clamped by the bar
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

} // namespace tessaline
