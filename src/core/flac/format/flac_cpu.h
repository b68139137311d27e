// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tessaline {

// Which ways the frame code takes. The vector paths (the four-lane linear
// prediction, the residual reader built for newer x86-64 processors) run only
// where the processor has what they need, found out at run time. The plain
// paths can be forced, so that they are tested on any machine and a fault
// suspected in the fast ones can be ruled out: TESSALINE_PLAIN=1 in the
// environment, or setFlacPlainPaths(). Plain also means the CRC-16 a byte at
// a time and the MD5 one block at a time.

// True where the processor has the vector paths and the plain ones are not forced.
bool flacVectorPaths();
// True when the plain paths are forced.
bool flacPlainPaths();
// Forces the plain paths (true) or gives them back to the processor and the
// environment (false). For tests and benchmarks; not while frames are decoded.
void setFlacPlainPaths(bool plain);

} // namespace tessaline
