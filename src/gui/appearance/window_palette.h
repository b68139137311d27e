// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

namespace tessaline {

// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast a text must have with what is behind it.
inline constexpr double ReadableContrast = 4.5;

// The window's palette: the desktop's own, light or dark, so that the window,
// its menus and its dialogs look like every other program. The window's
// white surfaces (window, frames, buttons) stay white only where the
// palette's text reads on white; otherwise the palette's own colour is used.
// Disabled texts are set between the text and its background, as dim as they
// may be while still readable (4.5:1).
QPalette windowPalette(const QPalette &desktop);

// The colour a surface of the window's look (white) takes under `palette`:
// white where `textRole` reads on it, else the palette's `surfaceRole`.
QColor surfaceColour(const QPalette &palette, QPalette::ColorRole surfaceRole,
                     QPalette::ColorRole textRole);

// A dark desktop palette of the usual kind (Fusion with a dark colour scheme),
// for pictures of the window under a dark theme.
QPalette darkDesktopPalette();

} // namespace tessaline
