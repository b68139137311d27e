#pragma once

// What a test needs to open the real main window without the desktop.

#include "platform_fakes.h"
#include "gui/window/main_window.h"

namespace tessaline::test {

// Appearance files that do not exist: the plain window.
inline AppearanceFiles noAppearanceFiles()
{
    return {QStringLiteral("/nonexistent/x/o.cjs"), QStringLiteral("/nonexistent/HAND-M.CUR")};
}

} // namespace tessaline::test
