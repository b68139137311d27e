// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"

#include <QString>
#include <vector>

namespace tessaline {

// How a file is cut, as the list names it.
enum class PlanKind {
    Interval,   // pieces of the interval
    EqualParts, // a number of pieces of equal length
    Pauses,     // in the middle of every pause
    CueSheet,   // at the tracks of its cue sheet (a file without one: the interval)
    GivenTimes, // at times typed in ("Cut at These Times")
    ByHand,     // at cuts placed on the preview's waveform
};

// The plan of one row of the list: how its file is cut, where the cuts fall
// when they are given (typed or placed by hand), each piece's name and title
// where the user set them, and whether it is the file's own plan or the
// window's options standing in for one. A plain value: the list keeps one
// per row, the run cuts each row by its own.
struct FilePlan
{
    // Pieces of this many seconds; 0: the length is asked when the run
    // comes to the file (the window's "Split Every X").
    qint64 intervalSeconds = 0;
    // Everything else: the kind, equal parts, pauses, cue sheet, the cut
    // times (options.cutTimesNs, nanoseconds), shortest last piece, the
    // move into quiet, numbering, the name pattern and, for cuts at times,
    // the pieces' titles and names set by hand.
    FlacPlanOptions options;
    // The cut times were placed on the waveform, not typed.
    bool byHand = false;
    // The file's own plan (false: the window's options).
    bool own = false;

    PlanKind kind() const;
    // This plan cut at `timesNs` (rising, each above zero) instead: typed or
    // placed by hand. Equal pieces' settings that would move them are dropped;
    // the names, numbering, titles and names set by hand stay. Empty times: this plan unchanged.
    FilePlan cutAt(std::vector<qint64> timesNs, bool placedByHand) const;
    // The same plan made the file's own.
    FilePlan owned() const;
    // This plan with the settings of the preview's option row taken from
    // `from`: the interval, equal parts, the move into quiet, the shortest
    // last piece and numbering. Its kind, cuts, titles and names stay.
    FilePlan withOptionRow(const FilePlan &from) const;

    bool operator==(const FilePlan &other) const;
    bool operator!=(const FilePlan &other) const { return !(*this == other); }
};

// The window's options as the plan of every file without one of its own.
FilePlan windowPlan(qint64 intervalSeconds, const FlacPlanOptions &options);

// What the list's "Cut" column says of a plan: "every 5:00", "4 equal parts",
// "pauses of 2 s", "12 cue tracks" (`cueTracks` < 0: "its cue tracks"; 0: it has no sheet and
// is cut by the interval),
// "cut at 3 given times", "7 cuts set by hand".
QString planCutText(const FilePlan &plan, int cueTracks = -1);

} // namespace tessaline
