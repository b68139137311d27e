// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cut lists as a waveform editor's labels give them: one label a line,
// START<TAB>END<TAB>LABEL in seconds with a decimal point (Audacity's
// "Export Labels"). A point label (START = END) cuts at START; a region
// label cuts at START and at END, and names the piece between.

#include "core/base/failure.h"

#include <QString>
#include <vector>

namespace tessaline {

struct LabelCuts
{
    std::vector<qint64> ns;      // where the pieces after the first start: rising, each once, > 0
    std::vector<QString> titles; // by piece from the first (ns.size() + 1 of them); "" none
    QString note;                // what was put right (labels out of order)
};

// Whether `text` is a label list rather than a list of times: its first line
// that holds anything is two numbers and a tab between them.
bool looksLikeLabelList(const QString &text);

// The cuts and titles of a label list; a line that is not a label fails the
// whole list with its number and what is wrong with it.
Result<LabelCuts> readLabelList(const QString &text);

} // namespace tessaline
