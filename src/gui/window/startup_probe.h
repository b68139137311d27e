// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace tessaline {

// For the start-up benchmark and the screenshot script, driven by environment
// variables and idle otherwise:
//  TESSALINE_STARTUP_STAMP=1   print "shown <seconds since the epoch>" after the
//                              window's first paint, then quit;
//  TESSALINE_SCREENSHOT=<png>  save a picture of the window there, then quit;
//  TESSALINE_SCREENSHOT_PALETTE=dark  take that picture under a dark desktop palette.
// Call after show().
void watchStartup(QWidget &window);

} // namespace tessaline
