// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>

namespace tessaline {

// The few values the program remembers per user, as named texts under the
// application "Vorundel", section "Tessaline" (an INI file under
// $XDG_CONFIG_HOME). No cache: every get reads the file, every save writes it,
// so that two copies of the program running at once share what they store.
//
// Each value has its own accessors; their keys are spelled in one place, the
// settings file's own names. Every setter returns a failure when the file
// cannot be written.
class SettingsStore
{
public:
    // The interval menu's selection as stored: a number as text, "11" (" Split
    // Every 5:00") before anything was chosen. Read by intervalIndexFromSetting().
    QString intervalIndex() const;
    [[nodiscard]] Failure setIntervalIndex(int index);

    // The folder the pieces go to, `defaultFolder` before one was stored. A
    // stored "" stays "".
    QString outputFolder(const QString &defaultFolder) const;
    [[nodiscard]] Failure setOutputFolder(const QString &folder);

    // Where the folder chooser of "Add All FLAC File(s) In Folder" last left
    // off, "" at first; the output folder's chooser opens there too.
    QString lastFolder() const;
    [[nodiscard]] Failure setLastFolder(const QString &folder);

    // The last folder chosen for the pieces by the "..." button.
    [[nodiscard]] Failure setLastOutputChoice(const QString &folder);

    // The folder of the last file picked by "Add FLAC File(s)", "" at first.
    QString lastFileFolder() const;
    [[nodiscard]] Failure setLastFileFolder(const QString &folder);

    // The file extension the last folder scan looked for.
    QString extension() const;
    [[nodiscard]] Failure setExtension(const QString &extension);

    // Whether the pieces are made of the input's own frames; off at first.
    bool losslessCopy() const;
    [[nodiscard]] Failure setLosslessCopy(bool on);

    // The scrambled list of sample files recorded at the first start, "" until then.
    QString sampleSnapshot() const;
    [[nodiscard]] Failure setSampleSnapshot(const QString &scrambled);

    // The stored text under any key, as the file holds it. Absent key ->
    // defaultValue; a key holding "" -> "".
    QString get(const QString &key, const QString &defaultValue) const;
    QString get(const QString &key, int defaultValue) const;
    [[nodiscard]] Failure save(const QString &key, const QString &value);
};

} // namespace tessaline
