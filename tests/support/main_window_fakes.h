// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window tests replace only what a test cannot drive (modal boxes, dialogs,
// the desktop's browser and the random draw); everything else is real.

#include "settings_file.h"
#include "window_fakes.h"

#include <optional>

namespace tessaline::test {

// The time box as the window asks it: with its title, telling a cancel
// (nothing) apart from an empty answer.
struct TimeBox : FakeInput
{
    QStringList titles;
    QList<std::optional<QString>> replies; // taken from the front; a cancel once empty

    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &defaultText) override
    {
        titles << title;
        prompts << prompt;
        defaults << defaultText;
        if (whileOpen)
            whileOpen();
        return replies.isEmpty() ? std::nullopt : replies.takeFirst();
    }
};

} // namespace tessaline::test
