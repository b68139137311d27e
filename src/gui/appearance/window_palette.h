// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

namespace tessaline {

// The window paints its own white surfaces, so it keeps light colours that go
// with them whatever the desktop's palette: a light desktop palette as it is, a
// dark one replaced by a light one, so that the text is dark on white also in a
// dark desktop theme. Disabled text stays readable (at least 4.5:1 on white).
QPalette windowPalette(const QPalette &desktop);

// A dark desktop palette of the usual kind (Fusion with a dark colour scheme),
// for pictures of the window under a dark theme.
QPalette darkDesktopPalette();

} // namespace tessaline
