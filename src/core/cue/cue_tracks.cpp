// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_tracks.h"

#include "core/timing/cut_times.h"

namespace tessaline {

namespace {

// A place in the audio as every other message gives a time: HH:MM:SS, with
// milliseconds where it falls between seconds (not the sheet's mm:ss:ff,
// which reads as hours).
QString positionText(const CueIndex &index, unsigned rate)
{
    constexpr qint64 Ms = 1000000;
    qint64 ns = 0;
    // Frames give whole seconds plus the rest in 1/75 s, which keeps the products small: 4501
    // frames are 60 s plus 1 frame, 60013333333 ns.
    if (index.samples < 0) {
        ns = index.frames / CueFramesPerSecond * 1000000000 +
             index.frames % CueFramesPerSecond * 1000000000 / CueFramesPerSecond;
    } else {
        const quint64 samples = quint64(index.samples);
        // The same split for samples at the file's rate, exact until the rounding below.
        ns = qint64(samples / rate) * 1000000000 + qint64(samples % rate * 1000000000 / rate);
    }
    // Rounded to the nearest millisecond, halves up: 60013333333 ns becomes 60.013 s.
    return cutTimeText((ns + Ms / 2) / Ms * Ms);
}

QString remark(const CueSheet &sheet, const CueTrack *track, const char *key)
{
    const QString name = QString::fromLatin1(key);
    // A track's own REM of that key hides the album's, even when its value is empty and so no tag
    // follows.
    if (track && track->remarks.contains(name))
        return track->remarks.value(name);
    return sheet.remarks.value(name);
}

QString fallbackTitle(int number)
{
    return QStringLiteral("Track %1").arg(number, 2, 10, QLatin1Char('0'));
}

CuePiece piece(const CueSheet &sheet, const CueTrack *track, int number, quint64 start)
{
    CuePiece result;
    result.start = start;
    result.number = number;
    // With no track (the audio before the first) or no TITLE the name is made from the number: 0
    // gives "Track 00", 7 gives "Track 07".
    result.title = track && !track->title.isEmpty() ? track->title : fallbackTitle(number);
    result.artist = track && !track->performer.isEmpty() ? track->performer : sheet.performer;
    CueTags &tags = result.tags;
    tags.emplace_back(QStringLiteral("TITLE"), result.title);
    if (!result.artist.isEmpty())
        tags.emplace_back(QStringLiteral("ARTIST"), result.artist);
    if (!sheet.title.isEmpty())
        tags.emplace_back(QStringLiteral("ALBUM"), sheet.title);
    if (!sheet.performer.isEmpty())
        tags.emplace_back(QStringLiteral("ALBUMARTIST"), sheet.performer);
    tags.emplace_back(QStringLiteral("TRACKNUMBER"), QString::number(number));
    // TRACKTOTAL counts the sheet's audio tracks in every FILE, not only the pieces of this file.
    tags.emplace_back(QStringLiteral("TRACKTOTAL"), QString::number(sheet.audioTrackCount()));
    const struct
    {
        const char *remark;
        const char *field;
    } remarks[] = {
        {"DATE", "DATE"}, {"GENRE", "GENRE"}, {"DISCNUMBER", "DISCNUMBER"}, {"COMMENT", "COMMENT"}};
    for (const auto &r : remarks) {
        const QString value = remark(sheet, track, r.remark);
        if (!value.isEmpty())
            tags.emplace_back(QString::fromLatin1(r.field), value);
    }
    // An album's ISRC or embedded sheet says nothing true of one track.
    tags.emplace_back(QStringLiteral("ISRC"), track ? track->isrc : QString());
    tags.emplace_back(QStringLiteral("CUESHEET"), QString());
    return result;
}

} // namespace

quint64 cueIndexSamples(const CueIndex &index, unsigned rate)
{
    if (index.samples >= 0)
        return quint64(index.samples);
    // Exact when 75 divides the rate (44100, 48000, 96000, ...); else the
    // nearest sample, halves up.
    const quint64 scaled = quint64(index.frames) * rate;
    // Adding 75 to twice the product rounds halves up: 1 frame at 32000 Hz is 426.67 samples, and
    // (64000 + 75) / 150 gives 427.
    return (2 * scaled + quint64(CueFramesPerSecond)) / (2 * quint64(CueFramesPerSecond));
}

CueTrackPlan cueTrackPlan(const CueSheet &sheet, int file, unsigned rate, quint64 samples,
                          CuePregap pregap)
{
    CueTrackPlan result;
    auto fail = [&](const QString &text) {
        result.pieces.clear();
        result.failure = Failure(FailureKind::Refused, text);
        return result;
    };
    // A zero rate would divide by zero in cueIndexSamples and positionText.
    if (rate == 0)
        return fail(QStringLiteral("its sample rate is not known"));
    // With file < 0 every index counts as being in this audio.
    const auto inFile = [file](const CueIndex &index) { return file < 0 || index.file == file; };
    // The disc's first audio track in any FILE; only audio before it can become a piece of its
    // own.
    const CueTrack *firstAudio = nullptr;
    for (const CueTrack &track : sheet.tracks)
        if (track.isAudio()) {
            firstAudio = &track;
            break;
        }
    // Holds the total length in its samples field so that positionText can print the end of the
    // audio.
    const CueIndex endIndex{0, 0, qint64(samples), 0};

    for (const CueTrack &track : sheet.tracks) {
        const CueIndex *start = track.index(1);
        // Tracks that are not audio, have no INDEX 01 or start in another FILE are left out; a
        // track starting here whose INDEX 00 lies in the FILE before still counts.
        if (!track.isAudio() || !start || !inFile(*start))
            continue;
        // Each index of the track in this file, INDEX 00 and later marks too, must lie before the
        // last sample; the first one past it fails the whole plan.
        for (const CueIndex &index : track.indexes)
            if (inFile(index) && cueIndexSamples(index, rate) >= samples)
                return fail(
                    QStringLiteral("track %1 INDEX %2 at %3 is past the end of the audio (%4)")
                        .arg(track.number)
                        .arg(index.number, 2, 10, QLatin1Char('0'))
                        .arg(positionText(index, rate), positionText(endIndex, rate)));
        quint64 at = cueIndexSamples(*start, rate);
        const CueIndex *gap = track.index(0);
        // At 44100 Hz an INDEX 01 at 00:02:00 is 88200 samples, more than 44100, so piece 0 runs
        // from 0 up to it; at 00:00:33 (19404 samples) the first track simply starts at 0.
        if (result.pieces.empty()) {
            // Audio before the first track of the disc longer than a second is
            // a track of its own (hidden in the first one's gap); before any
            // other first track of a file it can only go with that track.
            if (&track == firstAudio && at > rate)
                result.pieces.push_back(piece(sheet, nullptr, 0, 0));
            else
                at = 0;
        } else if (pregap == CuePregap::ToOwnTrack && gap && inFile(*gap)) {
            // With ToTrackBefore the gap stays at the end of the piece before, which runs until
            // this track's INDEX 01.
            at = cueIndexSamples(*gap, rate);
        }
        // Starts must rise strictly; an equal start fails too, as it would leave an empty piece.
        if (!result.pieces.empty() && at <= result.pieces.back().start) {
            const CuePiece &before = result.pieces.back();
            return fail(QStringLiteral("track %1 starts at %2, not after track %3")
                            .arg(track.number)
                            .arg(positionText(CueIndex{1, 0, qint64(at), 0}, rate))
                            .arg(before.number));
        }
        result.pieces.push_back(piece(sheet, &track, track.number, at));
    }
    // Empty when no audio track starts in this FILE.
    if (result.pieces.empty())
        return fail(QStringLiteral("the cue sheet has no audio track in it"));
    return result;
}

} // namespace tessaline
