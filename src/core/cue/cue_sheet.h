// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A cue sheet as read from its text or from a FLAC's CUESHEET block: the
// album, its files and its tracks with their index points.

#include "core/base/failure.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace tessaline {

// CD frames: 75 a second.
constexpr qint64 CueFramesPerSecond = 75;

struct CueIndex
{
    int number = 0;      // 0: the gap before the track, 1: its start, 2..99: marks within
    qint64 frames = 0;   // mm:ss:ff from the start of its file
    qint64 samples = -1; // >= 0: exact position from a CUESHEET block, which wins over frames
    int file = 0;        // the FILE it lies in (an index into CueSheet::files)
};

struct CueTrack
{
    int number = 0;
    QString type; // AUDIO, MODE1/2352, ... as written, upper case
    QString title;
    QString performer;
    QString songwriter;
    QString isrc;
    QStringList flags;
    qint64 pregapFrames = 0;        // silence the player makes up, not in the file
    qint64 postgapFrames = 0;       // the same after the track
    QMap<QString, QString> remarks; // REM KEY value, keys upper case
    std::vector<CueIndex> indexes;  // in the order of the sheet
    int line = 0;                   // where its TRACK line is (0: not from text)

    bool isAudio() const { return type.isEmpty() || type == QLatin1String("AUDIO"); }
    const CueIndex *index(int number) const;
};

struct CueSheet
{
    QString title;
    QString performer;
    QString songwriter;
    QString catalog;
    QString cdTextFile;
    QMap<QString, QString> remarks; // REM GENRE, DATE, COMMENT, DISCNUMBER, ... (keys upper case)
    QStringList files;              // the FILE names, in order
    std::vector<CueTrack> tracks;

    int audioTrackCount() const;
};

// The text of a sheet read; `failure` names the first line that cannot be
// read ("line 7: ...", the line also in `errorLine`) and the sheet is then empty.
struct CueParse
{
    CueSheet sheet;
    Failure failure;
    int errorLine = 0;
    bool ok() const { return !failure; }
};

CueParse parseCueSheet(const QString &text);

// mm:ss:ff with ss < 60 and ff < 75; false for anything else.
bool parseCueTime(const QString &text, qint64 *frames);
QString cueTimeText(qint64 frames);

} // namespace tessaline
