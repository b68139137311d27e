// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/run/cut_options.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaline {

class SettingsStore;

// One choice of how FLAC files are cut, as the window's "Split Options"
// dialog shows it, the settings remember it and the command line spells it.
// A choice with a value and a switch (equal parts, snapping, ...) keeps its
// value while it is off, so that turning it on again brings the last one back.
struct SplitOption
{
    enum class Kind {
        Switch,  // on or off: "1" or "0"
        Level,   // a compression level, 0 to 8
        Count,   // a whole number from 2 up
        Time,    // a time: M:SS, H:MM:SS or seconds, above zero
        Pattern, // a piece name pattern (NamePattern)
        Pause,   // a pause's shortest length and its level: MIN[,DB] (readPauseRule)
        Pregap,  // where a cue sheet track's pregap goes: "end" or "start"
        Charset, // a character set's name; empty: found from the text's bytes
    };
    Kind kind;
    const char *flag;         // the command line's option, without "--"
    const char *switchKey;    // settings key of on/off; "" when always on (a level)
    const char *valueKey;     // settings key of the value; "" for a plain switch
    const char *defaultValue; // the value's text before anything was stored
    const char *label;        // the dialog's caption
    const char *explanation;  // one line of plain words under it
    // A companion has no switch of its own: it applies while the switch of
    // this settings key is on, and is left off the command line at its default.
    const char *follows = "";
};

// Every choice, in the dialog's order.
const std::vector<SplitOption> &splitOptionList();
const SplitOption *splitOptionByFlag(const QString &flag);

// The choices as texts by settings key ("1"/"0" for switches), as the
// settings hold them.
using SplitOptionValues = QHash<QString, QString>;

// The stored choices; a key never written gives its default.
SplitOptionValues readSplitOptionValues(const SettingsStore &settings);
// Stores every key of `values`; stops at the first failure to write the file.
[[nodiscard]] Failure saveSplitOptionValues(SettingsStore &settings,
                                            const SplitOptionValues &values);
SplitOptionValues defaultSplitOptionValues();

// What a run is asked: the command line's own options object, and the level
// that its --compression gives.
struct SplitRunOptions
{
    CutOptions cut;
    int compressionLevel = 5;
};

// The options of a run with these choices. cut.failure names the first choice
// that cannot be used (a value that is on but unreadable).
SplitRunOptions splitRunOptions(const SplitOptionValues &values);

// The same choices as tessaline-split's arguments (only those that differ
// from its defaults), so that a run can be repeated on the command line.
QStringList splitOptionArguments(const SplitOptionValues &values);

} // namespace tessaline
