// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>

namespace tessaline {

struct CommandContext;

// The first-start output folder: the desktop folder when it exists, else the
// home folder, with a trailing "/"; a failure when neither is known.
Result<QString> defaultOutputFolder();

// The "..." button beside the output folder: asks for a folder, opening where
// the add-folder command last left its chooser, and puts the choice with a
// trailing "/" into the output folder edit (whose change handler stores it).
void chooseOutputFolder(CommandContext &context);

} // namespace tessaline
