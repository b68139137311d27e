#pragma once

// The window tests replace only what a test cannot drive (modal boxes, dialogs,
// the desktop's browser and the random draw); everything else is real.

#include "settings_file.h"
#include "window_fakes.h"
