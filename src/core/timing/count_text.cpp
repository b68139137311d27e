// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/count_text.h"

namespace tessaline {

QString countText(quint64 count, const char *singular, const char *plural)
{
    // Only a count of exactly 1 takes the singular, so 0 gives "0 samples".
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? singular : plural);
}

QString samplesText(quint64 samples)
{
    return countText(samples, "sample", "samples");
}

} // namespace tessaline
