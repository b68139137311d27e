#pragma once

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
QByteArray ScrambleBytes(const QByteArray &plain, const QByteArray &key);
QByteArray UnscrambleBytes(const QByteArray &scrambled, const QByteArray &key);

// The same over the UTF-8 bytes of a text, so that a path with any letters
// comes back exactly. The scrambled text holds one character per byte (codes
// 1..255), which the settings file keeps as it is; for an ASCII text it has as
// many characters as the plain one.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// The samples folder as the program finds it: beside the program, else in
// the installed data folder; canonical when it exists.
QString SamplesFolder();

// The plain recorded list of a samples folder: the full path of each of its
// files, hidden ones too, in listing order, joined by "|"; "" for an empty or
// missing folder.
QString SampleSnapshotText(const QString &samplesFolder);

// Records the files of `samplesFolder` under "Snapshot", scrambled.
void RecordSampleSnapshot(SettingsStore &settings, const QString &samplesFolder);

// The recorded paths, in recorded order; none when "Snapshot" is missing or "".
QStringList RecordedSamples(const SettingsStore &settings);

// Adds each recorded sample that still exists and is not listed yet, then asks
// whether to show `samplesFolder` in the desktop's file browser; says where it is when
// the browser cannot show it.
void LoadSampleFiles(FileList &list, const SettingsStore &settings, MessageBoxes &messages,
                     Browser &browser, const QString &samplesFolder);

} // namespace tessaline
