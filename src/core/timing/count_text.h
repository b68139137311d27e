// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// A count and its noun, singular for one: "1 sample", "2 samples".
// `singular` and `plural` are the noun's two forms.
QString countText(quint64 count, const char *singular, const char *plural);

// "1 sample", "44100 samples".
QString samplesText(quint64 samples);

} // namespace tessaline
