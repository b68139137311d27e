// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where an audio file's cue sheet is: a .cue file named for it or given, or
// the sheet the FLAC carries itself.

#include "core/base/failure.h"
#include "core/cue/cue_sheet.h"

#include <QString>
#include <vector>

namespace tessaline {

struct FoundCueSheet
{
    bool found = false;
    CueSheet sheet;
    int file = -1;   // the FILE of the sheet that is this audio (-1: all of it, a FLAC's own)
    QString origin;  // the .cue's path, or where in the FLAC
    QString charset; // what a .cue was read as
    Failure failure; // found but not usable: unreadable, or it names other files
};

// A .cue beside `audioPath` that is named for it ("Album.cue" or
// "Album.flac.cue" for "Album.flac"), else one of several FILE lines one of
// which names it, or an empty string.
QString cueFileBeside(const QString &audioPath);

// Reads and parses a .cue file; `charset` non-empty overrides detection.
FoundCueSheet readCueFile(const QString &cuePath, const QString &charset);

// The sheet for `audioPath`: `cuePath` when given, else a .cue named for it,
// else (for FLAC) its own CUESHEET tag or block.
FoundCueSheet findCueSheet(const QString &audioPath, const QString &cuePath,
                           const QString &charset);

// Which FILE of `sheet` names `audioPath`: the same file name, else the same
// name but for the extension (a sheet written for "Album.wav" fits
// "Album.flac"). A sheet of one FILE fits any audio it is given for. -1: none.
int cueFileIndex(const CueSheet &sheet, const QString &audioPath);

// The audio files a sheet names, found in `folder` (by the same rules), one
// per FILE in order; an empty string where none is there.
std::vector<QString> cueSheetAudio(const CueSheet &sheet, const QString &folder);

// Quick: whether `audioPath` has a cue sheet beside it or in its metadata,
// without reading the sheet through.
bool hasCueSheet(const QString &audioPath);

} // namespace tessaline
