// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// The folder of the running program.
QString programFolder();

// Full path of an optional data file or folder ("Samples", "x/o.cjs",
// "HAND-M.CUR", "drag.ico"): beside the program when it is there, else in the
// installed data folder (../share/tessaline/ in the usual layout). Returns the path beside the
// program when neither exists, so that callers' existence tests fail naturally.
QString dataPath(const QString &relativePath);

} // namespace tessaline
