// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace tessaline {

// Turns the signals that end a desktop program (Ctrl+C in the terminal that
// started it, the terminal closing, the session ending) into a close of the
// window, so that a split run stops its tool and removes its half-written piece
// as when the user closes the window. A second signal ends the program at once,
// should the first one meet a question box that nobody answers.
void closeOnStopSignals(QWidget &window);

} // namespace tessaline
