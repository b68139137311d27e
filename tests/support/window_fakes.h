// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a test needs to open the real main window without the desktop.

#include "gui/window/main_window.h"
#include "platform_fakes.h"

namespace tessaline::test {

// Appearance files that do not exist: the plain window.
inline AppearanceFiles noAppearanceFiles()
{
    return {QStringLiteral("/nonexistent/x/o.cjs"), QStringLiteral("/nonexistent/HAND-M.CUR")};
}

} // namespace tessaline::test
