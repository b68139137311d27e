// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files, settings and widgets in the sample tests are real; the boxes, the
// browser and the random draw are stand-ins.

#include "platform_fakes.h"
#include "settings_file.h"
#include "tree_maker.h"

#include <QString>

namespace tessaline::test {

inline const QString SampleQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?");

} // namespace tessaline::test
