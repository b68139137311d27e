// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A cue sheet's tracks as the pieces of one audio file: where each starts,
// in samples at the file's rate, its number, and the tags it carries.

#include "core/base/failure.h"
#include "core/cue/cue_sheet.h"

#include <QString>
#include <utility>
#include <vector>

namespace tessaline {

// Where the gap before a track (from its INDEX 00 to its INDEX 01) goes.
enum class CuePregap {
    ToTrackBefore, // the end of the track before it, as a CD player plays it
    ToOwnTrack,    // the start of its own track
};

// Vorbis comment fields for one piece, in order. Each replaces every field of
// the same name the input carries; an empty value removes them.
using CueTags = std::vector<std::pair<QString, QString>>;

struct CuePiece
{
    quint64 start = 0; // first sample; the piece runs to the next one's start, the last to the end
    int number = 0;    // the track's number; 0 for the audio before the first track
    QString title;     // for the piece's name: the track's TITLE, or "Track NN"
    QString artist;    // the track's PERFORMER, else the album's
    CueTags tags;
};

struct CueTrackPlan
{
    std::vector<CuePiece> pieces;
    Failure failure;
};

// A position of the sheet in samples at `rate`: a CUESHEET block's own
// samples, or frame f at f*rate/75, rounded to the nearest sample when the
// rate is not a multiple of 75.
quint64 cueIndexSamples(const CueIndex &index, unsigned rate);

// The pieces of the file that is FILE number `file` of the sheet (-1: every
// track, for a sheet the file carries itself), which holds `samples` samples
// at `rate`. Audio before the sheet's first track longer than a second is a
// piece of its own, numbered 0. A track or index past the end, or tracks out
// of order, fail the plan.
CueTrackPlan cueTrackPlan(const CueSheet &sheet, int file, unsigned rate, quint64 samples,
                          CuePregap pregap);

} // namespace tessaline
