// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_source.h"

#include "core/cue/cue_flac.h"
#include "core/cue/cue_text.h"

#include <FLAC/metadata.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline {

namespace {

// Sheets written on Windows name files with backslashes.
QString sheetFileName(const QString &name)
{
    // Backslashes become slashes first so that QFileInfo finds the last part: "C:\Rips\Album.wav"
    // gives "Album.wav".
    QString path = name;
    path.replace(u'\\', u'/');
    return QFileInfo(path).fileName();
}

// The name up to its last dot; a dot at the start does not count, so ".cue" stays whole and
// "Album.Live.wav" gives "Album.Live".
QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool isFlac(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("flac"), Qt::CaseInsensitive) == 0;
}

// Sheets hold a few kilobytes; a large file given as one is not one.
constexpr qint64 MaxCueBytes = 4 * 1024 * 1024;

} // namespace

QString cueFileBeside(const QString &audioPath)
{
    const QFileInfo audio(audioPath);
    const QDir folder = audio.dir();
    // Tried in this order, and the first that is a file wins; completeBaseName keeps all but the
    // last suffix, so "Album.Live.flac" tries "Album.Live.cue" before "Album.Live.flac.cue".
    const QString candidates[] = {
        audio.completeBaseName() + QStringLiteral(".cue"),
        audio.completeBaseName() + QStringLiteral(".CUE"),
        audio.fileName() + QStringLiteral(".cue"),
    };
    for (const QString &name : candidates) {
        const QFileInfo cue(folder.filePath(name));
        if (cue.isFile())
            return cue.filePath();
    }
    // A sheet of several files is named for the album, not for any of them:
    // one whose FILE lines name this file by name.
    const QStringList sheets =
        folder.entryList({QStringLiteral("*.cue"), QStringLiteral("*.CUE")}, QDir::Files);
    for (const QString &name : sheets) {
        // Each sheet in the folder is read and parsed in full; an empty charset leaves its
        // character set to detection.
        const FoundCueSheet read = readCueFile(folder.filePath(name), QString());
        // Unreadable sheets are passed over, and so are sheets of one FILE, which can only match
        // by their own name through the candidates above.
        if (read.failure || read.sheet.files.size() < 2)
            continue;
        // A FILE fits by its whole name or by its name without extension, so "Disc 1.wav" in the
        // sheet fits "Disc 1.flac"; the first sheet in the listing with such a FILE wins.
        for (const QString &named : read.sheet.files)
            if (sheetFileName(named).compare(audio.fileName(), Qt::CaseInsensitive) == 0 ||
                baseName(sheetFileName(named))
                        .compare(audio.completeBaseName(), Qt::CaseInsensitive) == 0)
                return folder.filePath(name);
    }
    return QString();
}

FoundCueSheet readCueFile(const QString &cuePath, const QString &charset)
{
    FoundCueSheet result;
    // Set before anything is read, so a sheet that fails below still counts as found and the
    // caller can tell an unusable sheet from none.
    result.found = true;
    result.origin = cuePath;
    auto fail = [&](const QString &text) {
        result.failure = Failure(FailureKind::Unreadable, text, FailureSubject::CueSheet, cuePath);
        return result;
    };
    QFile file(cuePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Checked before readAll, so no large file is read into memory.
    if (file.size() > MaxCueBytes)
        return fail(QStringLiteral("it is too large to be a cue sheet"));
    const CueText text = decodeCueText(file.readAll(), charset);
    if (!text.ok())
        return fail(text.failure.text);
    result.charset = text.charset;
    const CueParse parsed = parseCueSheet(text.text);
    if (!parsed.ok())
        return fail(parsed.failure.text);
    result.sheet = parsed.sheet;
    return result;
}

int cueFileIndex(const CueSheet &sheet, const QString &audioPath)
{
    if (sheet.files.size() == 1)
        return 0;
    // Two passes: a whole-name match anywhere beats a stem match earlier in the list, so with
    // FILEs "Disc.wav" and "Disc.flac" the audio "Disc.flac" gets 1, not 0.
    const QString name = QFileInfo(audioPath).fileName();
    for (qsizetype i = 0; i < sheet.files.size(); ++i)
        if (sheetFileName(sheet.files.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    for (qsizetype i = 0; i < sheet.files.size(); ++i)
        if (baseName(sheetFileName(sheet.files.at(i)))
                .compare(baseName(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::vector<QString> cueSheetAudio(const CueSheet &sheet, const QString &folder)
{
    std::vector<QString> result;
    const QDir dir(folder);
    const QStringList present = dir.entryList(QDir::Files);
    // One entry per FILE, in order, also for FILEs not found, so the k-th path belongs to FILE k
    // and to every CueIndex with file == k.
    for (const QString &named : sheet.files) {
        const QString wanted = sheetFileName(named);
        QString found;
        for (const QString &entry : present)
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        // The sheet of a rip names the WAV; the folder holds it encoded.
        if (found.isEmpty())
            for (const QString &entry : present)
                if (isFlac(entry) &&
                    baseName(entry).compare(baseName(wanted), Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        result.push_back(found.isEmpty() ? QString() : dir.filePath(found));
    }
    return result;
}

FoundCueSheet findCueSheet(const QString &audioPath, const QString &cuePath, const QString &charset)
{
    // A path given wins; only when none is given and none lies beside the audio is the FLAC's own
    // sheet asked for.
    const QString path = cuePath.isEmpty() ? cueFileBeside(audioPath) : cuePath;
    if (!path.isEmpty()) {
        FoundCueSheet result = readCueFile(path, charset);
        if (result.failure)
            return result;
        // A .cue that was found but names no FILE for this audio fails as Refused with found still
        // true; the FLAC's own sheet is not tried in its place.
        result.file = cueFileIndex(result.sheet, audioPath);
        if (result.file < 0)
            result.failure =
                Failure(FailureKind::Refused,
                        QStringLiteral("its cue sheet %1 names no file called %2")
                            .arg(QDir::toNativeSeparators(path), QFileInfo(audioPath).fileName()));
        return result;
    }
    FoundCueSheet result;
    // Without a .cue only a FLAC can carry a sheet; other audio gets found false and no failure.
    if (!isFlac(audioPath))
        return result;
    const FlacCueSheet own = readFlacCueSheet(audioPath);
    result.found = own.found;
    result.sheet = own.sheet;
    result.origin = own.origin;
    result.failure = own.failure;
    return result;
}

bool hasCueSheet(const QString &audioPath)
{
    // The same search as findCueSheet, which may parse each sheet in the folder; only the FLAC
    // fallback below looks for the metadata without parsing it.
    if (!cueFileBeside(audioPath).isEmpty())
        return true;
    if (!isFlac(audioPath))
        return false;
    FLAC__StreamMetadata *block = nullptr;
    // First a CUESHEET metadata block, freed at once since only its presence matters.
    if (FLAC__metadata_get_cuesheet(QFile::encodeName(audioPath).constData(), &block)) {
        FLAC__metadata_object_delete(block);
        return true;
    }
    FLAC__StreamMetadata *tags = nullptr;
    // Else a CUESHEET field among the Vorbis comments; the search from entry 0 gives its index or
    // -1.
    if (!FLAC__metadata_get_tags(QFile::encodeName(audioPath).constData(), &tags))
        return false;
    const bool tagged =
        FLAC__metadata_object_vorbiscomment_find_entry_from(tags, 0, "CUESHEET") >= 0;
    FLAC__metadata_object_delete(tags);
    return tagged;
}

} // namespace tessaline
