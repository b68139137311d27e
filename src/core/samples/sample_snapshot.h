// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaline {

class Browser;
class FileList;
class MessageBoxes;
class SettingsStore;

// The key the recorded sample list is scrambled with.
extern const char *const SnapshotKey;

// The scrambling of the recorded list works on bytes: each byte plus the key
// byte at the same (cycling) position, wrapped into 1..255. Unscrambling
// undoes it for every byte value from 1 to 255.
QByteArray scrambleBytes(const QByteArray &plain, const QByteArray &key);
QByteArray unscrambleBytes(const QByteArray &scrambled, const QByteArray &key);

// The same over the UTF-8 bytes of a text, so that a path with any letters
// comes back exactly. The scrambled text holds one character per byte (codes
// 1..255), which the settings file keeps as it is; for an ASCII text it has as
// many characters as the plain one.
QString scrambleText(const QString &text, const QString &key);
QString unscrambleText(const QString &text, const QString &key);

// The samples folder as the program finds it: beside the program, else in
// the installed data folder; canonical when it exists.
QString samplesFolder();

// The plain recorded list of a samples folder: the full path of each of its
// files, hidden ones too, in listing order, joined by "|"; "" for an empty or
// missing folder.
QString sampleSnapshotText(const QString &folder);

// Records the files of `folder` under "Snapshot", scrambled.
[[nodiscard]] Failure recordSampleSnapshot(SettingsStore &settings, const QString &folder);

// The recorded paths, in recorded order; none when "Snapshot" is missing or "".
QStringList recordedSamples(const SettingsStore &settings);

// Adds each recorded sample that still exists and is not listed yet, then asks
// whether to show `folder` in the desktop's file browser; says where it is when
// the browser cannot show it.
void loadSampleFiles(FileList &list, const SettingsStore &settings, MessageBoxes &messages,
                     Browser &browser, const QString &folder);

} // namespace tessaline
