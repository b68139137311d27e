// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/list/file_facts.h"
#include "core/run/file_plan.h"
#include "core/run/split_failures.h"

#include <QString>

namespace tessaline {

// The list's columns: the file's own first, then what its plan makes of it.
enum ListColumn {
    FileColumn,
    LengthColumn,
    PiecesColumn,
    CutColumn,
    ResultColumn,
    ListColumnCount
};

QString listColumnTitle(int column);

// "4:05", "1:02:03": a length as the list shows it; "" when unknown.
QString listLengthText(const FileFacts &facts);
// How many pieces `plan` makes of the file: "12", "?" (counted when it is
// planned: cuts at pauses), "asked" (the length is asked when the run comes
// to it), "0" (the run will not cut it); "" while the facts are unknown.
QString listPiecesText(const FilePlan &plan, const FileFacts &facts);
// planCutText for the file, or why the run will not cut it.
QString listCutText(const FilePlan &plan, const FileFacts &facts);
// What a run made of the file: "12 of 12 written", "failed: …".
QString listResultText(const SplitFileOutcome &outcome);

} // namespace tessaline
