#pragma once

class QWidget;

namespace tessaline {

// For the start-up benchmark and the screenshot script, driven by environment
// variables and idle otherwise:
//  TESSALINE_STARTUP_STAMP=1   print "shown <seconds since the epoch>" once the
//                              window has been painted, then quit;
//  TESSALINE_SCREENSHOT=<png>  save a picture of the window there, then quit.
void watchStartup(QWidget &window);

} // namespace tessaline
