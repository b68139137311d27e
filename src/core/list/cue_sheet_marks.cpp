// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/cue_sheet_marks.h"

#include "core/cue/cue_source.h"
#include "core/list/file_list.h"

#include <QFileInfo>

namespace tessaline {

// The kept line is returned only while the stamps of the audio file and its folder match, and also
// the sheet's stamp when the sheet was a file. Otherwise the sheet is searched for again and the
// entry is replaced.
QString CueSheetMarks::mark(const QString &audioPath)
{
    const Stamp audio = stampOf(audioPath);
    const Stamp folder = stampOf(folderOf(audioPath));
    if (auto it = m_entries.constFind(audioPath); it != m_entries.cend()) {
        const Entry &kept = *it;
        if (kept.audio == audio && kept.folder == folder &&
            (kept.sheetPath.isEmpty() || kept.sheet == stampOf(kept.sheetPath)))
            return kept.text;
    }
    Entry entry;
    entry.audio = audio;
    entry.folder = folder;
    const FoundCueSheet cue = findCueSheet(audioPath, QString(), m_charset);
    // The origin is a .cue's path, or a place inside the FLAC itself.
    if (cue.found && QFileInfo(cue.origin).isFile()) {
        entry.sheetPath = cue.origin;
        entry.sheet = stampOf(cue.origin);
    }
    entry.text = FileList::cueSheetMark(cue);
    m_entries.insert(audioPath, entry);
    return entry.text;
}

void CueSheetMarks::setCharset(const QString &charset)
{
    // Setting the same charset keeps the lines. A new one clears them all, since every line
    // depends on how the sheets were read.
    if (charset == m_charset)
        return;
    m_charset = charset;
    m_entries.clear();
}

void CueSheetMarks::clear()
{
    m_entries.clear();
}

// A path that does not exist gives size -1 and a null time, so the file appearing later counts as
// a change.
CueSheetMarks::Stamp CueSheetMarks::stampOf(const QString &path)
{
    const QFileInfo info(path);
    Stamp stamp;
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.changed = info.lastModified();
    return stamp;
}

QString CueSheetMarks::folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace tessaline
