// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cue sheet a FLAC file carries itself.

#include "core/cue/cue_sheet.h"

#include <FLAC/format.h>
#include <QString>

namespace tessaline {

struct FlacCueSheet
{
    bool found = false; // the file carries a sheet (read or not)
    CueSheet sheet;
    QString origin;  // where it came from, in words
    Failure failure; // there is one but it cannot be read
};

// A CUESHEET Vorbis comment (a whole sheet's text, with its titles, as many
// rippers and taggers embed it) when it reads, else the CUESHEET metadata
// block (track starts exact to the sample, ISRCs, no titles). Every track of
// either lies in the file itself: FILE lines of an embedded text are not
// followed.
FlacCueSheet readFlacCueSheet(const QString &path);

// The tracks of a CUESHEET block, the lead-out left out, with their index
// points in samples.
CueSheet cueSheetFromBlock(const FLAC__StreamMetadata_CueSheet &block);

} // namespace tessaline
