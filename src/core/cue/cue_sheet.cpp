// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_sheet.h"

#include <QSet>

namespace tessaline {

namespace {

// CD-TEXT keywords some programs write: nothing here needs them, but a sheet
// that carries them is still good.
bool isIgnoredKeyword(const QString &command)
{
    // The command is checked after readLine has uppercased it, so these keywords are skipped in
    // lower case too.
    static const QSet<QString> ignored = {
        QStringLiteral("ARRANGER"),  QStringLiteral("COMPOSER"), QStringLiteral("MESSAGE"),
        QStringLiteral("DISC_ID"),   QStringLiteral("GENRE"),    QStringLiteral("TOC_INFO1"),
        QStringLiteral("TOC_INFO2"), QStringLiteral("UPC_EAN"),  QStringLiteral("SIZE_INFO"),
    };
    return ignored.contains(command);
}

// A value as written: in double quotes (which may themselves hold quotes, as
// in `TITLE "12" Mix"`), or bare. False when a quote is opened and never closed.
bool unquote(const QString &rest, QString *value)
{
    // A bare value, even an empty one, is taken whole, with its inner blanks.
    if (!rest.startsWith(u'"')) {
        *value = rest;
        return true;
    }
    // Only the outermost pair of quotes is stripped. A lone quote fails, and "12" Mix" gives 12"
    // Mix.
    if (rest.size() < 2 || !rest.endsWith(u'"'))
        return false;
    *value = rest.mid(1, rest.size() - 2);
    return true;
}

// Splits "word rest of the line" at the first run of blanks.
void splitFirst(const QString &line, QString *first, QString *rest)
{
    // For example, "TRACK 01 AUDIO" gives "TRACK" and "01 AUDIO", and an empty line gives two
    // empty strings.
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    *first = line.left(end);
    *rest = line.mid(end).trimmed();
}

// Reads a sheet line by line into m_result. Each command acts on the last TRACK read, or on the
// sheet itself before the first TRACK, and the first fault ends the read.
class Reader
{
public:
    CueParse read(const QString &text)
    {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Line numbers count from 1 and include blank lines, so an error points at the line as
            // an editor shows it.
            m_line = int(i) + 1;
            QString line = lines.at(i).trimmed(); // also the \r of CRLF and trailing blanks
            // A byte order mark is only looked for at the very start of the text.
            if (i == 0 && line.startsWith(QChar(0xFEFF)))
                line = line.mid(1).trimmed();
            if (line.isEmpty())
                continue;
            if (!readLine(line))
                break;
        }
        // finish runs only on a text read to its end, so its checks never hide an earlier fault.
        if (!m_result.failure)
            finish();
        // A failed read never returns part of a sheet. The caller gets an empty sheet together
        // with the failure and errorLine.
        if (m_result.failure)
            m_result.sheet = CueSheet();
        return m_result;
    }

private:
    // Returns false so that every handler can end with return fail(...) and so stop the loop in
    // read.
    bool fail(const QString &what)
    {
        m_result.failure =
            Failure(FailureKind::Unreadable, QStringLiteral("line %1: %2").arg(m_line).arg(what));
        m_result.errorLine = m_line;
        return false;
    }

    // Returns the track that TITLE, INDEX and the other track commands belong to; it is null until
    // the first TRACK.
    CueTrack *track()
    {
        return m_result.sheet.tracks.empty() ? nullptr : &m_result.sheet.tracks.back();
    }

    bool needTrack(const QString &command)
    {
        if (track())
            return true;
        return fail(command + QStringLiteral(" before any TRACK"));
    }

    bool readTime(const QString &command, const QString &text, qint64 *frames)
    {
        if (parseCueTime(text, frames))
            return true;
        return fail(QStringLiteral("%1 time \"%2\" is not mm:ss:ff").arg(command, text));
    }

    bool readLine(const QString &line)
    {
        QString command;
        QString rest;
        splitFirst(line, &command, &rest);
        // Only the keyword is uppercased, so commands match in any case, while values keep the
        // case they were written in.
        command = command.toUpper();
        CueSheet &sheet = m_result.sheet;
        if (command == QLatin1String("REM"))
            return readRemark(rest);
        if (command == QLatin1String("FILE"))
            return readFile(rest);
        if (command == QLatin1String("TRACK"))
            return readTrack(rest);
        if (command == QLatin1String("INDEX"))
            return readIndex(rest);
        if (command == QLatin1String("TITLE") || command == QLatin1String("PERFORMER") ||
            command == QLatin1String("SONGWRITER")) {
            QString value;
            if (!unquote(rest, &value))
                return fail(command + QStringLiteral(": a quote is not closed"));
            // Before any TRACK these lines set the sheet's own fields; after one, they set the
            // last track's fields.
            CueTrack *current = track();
            QString &field = command == QLatin1String("TITLE")
                                 ? (current ? current->title : sheet.title)
                             : command == QLatin1String("PERFORMER")
                                 ? (current ? current->performer : sheet.performer)
                                 : (current ? current->songwriter : sheet.songwriter);
            field = value;
            return true;
        }
        // These always set sheet fields, even when they are written inside a track.
        if (command == QLatin1String("CATALOG") || command == QLatin1String("CDTEXTFILE")) {
            QString value;
            if (!unquote(rest, &value))
                return fail(command + QStringLiteral(": a quote is not closed"));
            (command == QLatin1String("CATALOG") ? sheet.catalog : sheet.cdTextFile) = value;
            return true;
        }
        if (command == QLatin1String("ISRC")) {
            if (!needTrack(command))
                return false;
            QString value;
            if (!unquote(rest, &value))
                return fail(command + QStringLiteral(": a quote is not closed"));
            track()->isrc = value;
            return true;
        }
        if (command == QLatin1String("FLAGS")) {
            if (!needTrack(command))
                return false;
            // Each FLAGS line replaces any earlier one. For example, "dcp  pre" gives DCP and PRE.
            track()->flags = rest.toUpper().split(u' ', Qt::SkipEmptyParts);
            return true;
        }
        if (command == QLatin1String("PREGAP") || command == QLatin1String("POSTGAP")) {
            if (!needTrack(command))
                return false;
            // The gap is stored in cue frames as parsed; it is not checked against the track's
            // indexes here.
            return readTime(command, rest,
                            command == QLatin1String("PREGAP") ? &track()->pregapFrames
                                                               : &track()->postgapFrames);
        }
        if (isIgnoredKeyword(command))
            return true;
        // Only the first 40 characters of the line are quoted, so a long stray line still gives a
        // short message.
        return fail(QStringLiteral("\"%1\" is not a cue sheet command").arg(line.left(40)));
    }

    bool readRemark(const QString &rest)
    {
        QString key;
        QString value;
        // For example, "REM GENRE Rock" gives the key GENRE and the value Rock.
        splitFirst(rest, &key, &value);
        // A remark is free text: a value with an odd quote is kept as written.
        if (!unquote(value, &value))
            value = rest.mid(key.size()).trimmed();
        // A REM line with nothing after it is skipped.
        if (key.isEmpty())
            return true;
        CueTrack *current = track();
        (current ? current->remarks : m_result.sheet.remarks).insert(key.toUpper(), value);
        return true;
    }

    bool readFile(const QString &rest)
    {
        QString name;
        if (rest.startsWith(u'"')) {
            // The last quote on the line closes the name, so "a "b".wav" WAVE names a "b".wav. A
            // close at position 0 means there is only the opening quote.
            const qsizetype close = rest.lastIndexOf(u'"');
            if (close <= 0)
                return fail(QStringLiteral("FILE: a quote is not closed"));
            name = rest.mid(1, close - 1);
        } else {
            // FILE name.wav WAVE: the last word is the type, unless it is the only one.
            const qsizetype blank = rest.lastIndexOf(u' ');
            // For example, "my song.wav WAVE" gives "my song.wav", while "song.wav" standing alone
            // is taken as the name.
            name = blank > 0 ? rest.left(blank).trimmed() : rest;
        }
        if (name.isEmpty())
            return fail(QStringLiteral("FILE names no file"));
        // The file's position in files is what later INDEX lines store as their file.
        m_result.sheet.files.append(name);
        return true;
    }

    bool readTrack(const QString &rest)
    {
        QString numberText;
        QString type;
        splitFirst(rest, &numberText, &type);
        bool isNumber = false;
        const int number = numberText.toInt(&isNumber);
        // The checks run in this order: the number, then a FILE before it, then a rising number,
        // then INDEX 01 on the previous track.
        if (!isNumber || number < 1 || number > 99)
            return fail(QStringLiteral("TRACK number \"%1\" is not 1 to 99").arg(numberText));
        if (m_result.sheet.files.isEmpty())
            return fail(QStringLiteral("TRACK before any FILE"));
        // Numbers need not be consecutive, but they must rise strictly: 3 after 5 fails, and so
        // does 5 after 5.
        if (const CueTrack *before = track(); before && number <= before->number)
            return fail(
                QStringLiteral("track %1 follows track %2").arg(number).arg(before->number));
        if (!checkTrackDone())
            return false;
        CueTrack next;
        next.number = number;
        next.type = type.toUpper();
        // The track's line is kept so that checkTrackDone can name it later.
        next.line = m_line;
        m_result.sheet.tracks.push_back(next);
        return true;
    }

    bool readIndex(const QString &rest)
    {
        if (!needTrack(QStringLiteral("INDEX")))
            return false;
        QString numberText;
        QString time;
        splitFirst(rest, &numberText, &time);
        bool isNumber = false;
        const int number = numberText.toInt(&isNumber);
        // Unlike TRACK, INDEX accepts the number 0.
        if (!isNumber || number < 0 || number > 99)
            return fail(QStringLiteral("INDEX number \"%1\" is not 0 to 99").arg(numberText));
        CueIndex index;
        index.number = number;
        // An index belongs to the last FILE read before it; readTrack has already made sure there
        // is one.
        index.file = int(m_result.sheet.files.size()) - 1;
        if (!readTime(QStringLiteral("INDEX"), time, &index.frames))
            return false;
        CueTrack *current = track();
        // Within a track, index numbers rise strictly, and times may not go back while the file
        // stays the same. After a new FILE the times start over and are not compared.
        if (!current->indexes.empty()) {
            const CueIndex &before = current->indexes.back();
            if (number <= before.number)
                return fail(QStringLiteral("INDEX %1 follows INDEX %2 of track %3")
                                .arg(number, 2, 10, QLatin1Char('0'))
                                .arg(before.number, 2, 10, QLatin1Char('0'))
                                .arg(current->number));
            if (before.file == index.file && index.frames < before.frames)
                return fail(QStringLiteral("INDEX %1 of track %2 is before its INDEX %3")
                                .arg(number, 2, 10, QLatin1Char('0'))
                                .arg(current->number)
                                .arg(before.number, 2, 10, QLatin1Char('0')));
        }
        current->indexes.push_back(index);
        return true;
    }

    // A track must have begun (INDEX 01) before the next one starts; the
    // fault is named at the track's own line.
    bool checkTrackDone()
    {
        const CueTrack *current = track();
        // A track counts as done once it has INDEX 01; INDEX 00 alone is not enough.
        if (!current || current->index(1))
            return true;
        // Moves the reported line back, so the message points at the TRACK line rather than at the
        // place where the missing index was noticed.
        m_line = current->line;
        return fail(QStringLiteral("track %1 has no INDEX 01").arg(current->number));
    }

    void finish()
    {
        // This failure has no line prefix and leaves errorLine unchanged. Otherwise the last
        // track, which no later TRACK line checked, must still have INDEX 01.
        if (m_result.sheet.tracks.empty())
            m_result.failure =
                Failure(FailureKind::Unreadable, QStringLiteral("the cue sheet holds no TRACK"));
        else
            checkTrackDone();
    }

    CueParse m_result;
    int m_line = 0;
};

} // namespace

// Returns the first index with that number, or null when the track has none.
const CueIndex *CueTrack::index(int number) const
{
    for (const CueIndex &i : indexes)
        if (i.number == number)
            return &i;
    return nullptr;
}

// Counts the tracks for which isAudio holds.
int CueSheet::audioTrackCount() const
{
    int count = 0;
    for (const CueTrack &track : tracks)
        count += track.isAudio() ? 1 : 0;
    return count;
}

CueParse parseCueSheet(const QString &text)
{
    // A fresh Reader is made for each call, so no state carries over from one sheet to the next.
    return Reader().read(text);
}

bool parseCueTime(const QString &text, qint64 *frames)
{
    // Blanks are allowed around the whole time, but not inside its parts.
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 3)
        return false;
    qint64 values[3];
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts.at(i);
        // Minutes take up to four digits, and seconds and frames up to two each. Signs, blanks and
        // empty parts are refused, while single digits such as "3:5:1" pass.
        if (part.isEmpty() || part.size() > (i == 0 ? 4 : 2))
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        values[i] = part.toLongLong();
    }
    // For example, "03:25:10" gives (3 × 60 + 25) × CueFramesPerSecond + 10.
    if (values[1] >= 60 || values[2] >= CueFramesPerSecond)
        return false;
    *frames = (values[0] * 60 + values[1]) * CueFramesPerSecond + values[2];
    return true;
}

QString cueTimeText(qint64 frames)
{
    // This is the inverse of parseCueTime. Minutes are not wrapped into hours, so 125 minutes is
    // written as 125:ss:ff.
    const qint64 seconds = frames / CueFramesPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % CueFramesPerSecond, 2, 10, QLatin1Char('0'));
}

} // namespace tessaline
