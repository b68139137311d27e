// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace tessaline {

// The cue sheet lines of the list's tooltips, kept by path. A tooltip is
// asked at every hover, and finding a file's sheet may read every .cue of its
// folder: a file's line is made again only when the file, its folder or the
// sheet it names changed size or time of change since, or when the sheets'
// character set did.
class CueSheetMarks
{
public:
    // FileList::cueSheetMark of `audioPath`, read with the set character set.
    QString mark(const QString &audioPath);
    // The character set .cue files are read in; empty: found from their bytes.
    void setCharset(const QString &charset);
    void clear();

private:
    struct Stamp
    {
        qint64 size = -1; // -1: not there
        QDateTime changed;
        bool operator==(const Stamp &other) const
        {
            return size == other.size && changed == other.changed;
        }
    };
    struct Entry
    {
        Stamp audio;
        Stamp folder; // a .cue put beside the file or taken away
        QString sheetPath;
        Stamp sheet;
        QString text;
    };
    static Stamp stampOf(const QString &path);
    static QString folderOf(const QString &path);

    QHash<QString, Entry> m_entries;
    QString m_charset;
};

} // namespace tessaline
