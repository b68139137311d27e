// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a cut of one FLAC file is asked, reports while it runs, and returns:
// the types that the re-encoding and the copying cutter share.

#include "core/base/failure.h"
#include "core/flac/format/flac_stream_info.h"
#include "core/timing/piece_plan.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace tessaline {

// Where the cuts of a file are placed.
enum class FlacPlanKind {
    Equal,    // pieces of the interval, or `parts` pieces of equal length
    AtTimes,  // at the times of `cutTimes`
    AtPauses, // in the middle of every pause of `pause`
    // At the tracks of the file's cue sheet (`cue`); a file that has none is
    // cut as Equal.
    CueTracks,
};

// Where the cue sheet of CueTracks is and how it is read.
struct CueRule
{
    QString sheetPath;           // a .cue given by hand; empty: the file's own or one beside it
    QString charset;             // the sheet's character set; empty: found from its bytes
    bool gapsToOwnTrack = false; // INDEX 00 gaps start their own track, not end the one before
};

// What makes a pause that a file is cut in: a stretch at least `minimumNs`
// long whose level stays below `thresholdDb` (dBFS).
struct PauseRule
{
    qint64 minimumNs = 0;
    double thresholdDb = -50;
};

// What the command line asks beyond pieces of one length. Any of them makes
// the cutter plan the whole file first, from the samples its frames hold
// (counted from the frame headers, or one decode pass for --snap and pauses);
// the header's total is only a claim.
struct FlacPlanOptions
{
    FlacPlanKind kind = FlacPlanKind::Equal;
    qint64 parts = 0; // Equal, > 0: this many pieces of equal length instead of the interval
    // AtTimes: where the pieces after the first start, from the audio's start,
    // in nanoseconds: rising, each above zero. Each lands on the nearest sample.
    std::vector<qint64> cutTimesNs;
    // AtTimes, by piece from the first: the TITLE each piece gets (a label
    // list's labels, or typed in the preview) and a file name of its own
    // (typed in the preview); an empty entry, or a list that is not one per
    // piece, leaves the piece what the plan gives it.
    std::vector<QString> pieceTitles;
    std::vector<QString> pieceNames;
    PauseRule pause;           // AtPauses
    CueRule cue;               // CueTracks
    qint64 minLastSeconds = 0; // a shorter last piece is joined to the one before
    qint64 snapSeconds = 0;    // Equal: each cut moves to the quietest moment within this
    bool number = false;       // TRACKNUMBER, TRACKTOTAL and a numbered TITLE in each piece
    QString namePattern;       // see NamePattern; empty: piecePath names the pieces
    QString outputFolder;      // where the pieces of namePattern go
    bool planAhead = false;    // the count and names of equal pieces are wanted first too
    bool plansWholeFile() const
    {
        return kind != FlacPlanKind::Equal || parts > 0 || minLastSeconds > 0 || snapSeconds > 0 ||
               number || !namePattern.isEmpty() || planAhead;
    }
    // The plan needs the audio's levels: one decode pass before the cut.
    bool needsLevels() const
    {
        return kind == FlacPlanKind::AtPauses || (kind == FlacPlanKind::Equal && snapSeconds > 0);
    }
};

struct FlacCutRequest
{
    QString inputPath;
    qint64 intervalSeconds = 0; // > 0; piece k holds samples [k*I, (k+1)*I), I = seconds * rate
    FlacPlanOptions options;
    int compressionLevel = 5; // libFLAC's 0..8
    int workers = 0;          // encoder threads; 0: one per core
    // Pieces made of the input's own frames (variable-blocksize streams),
    // only the frames cut in two encoded again; compressionLevel and workers
    // do not apply.
    bool copyFrames = false;
    // With copyFrames: each piece's MD5 and the input's checked (false: the
    // pieces' left unset, the input's not checked, only the frames' CRCs).
    bool computeMd5 = true;
    // The final path of piece `number` (1, 2, ...). Called from the cutter's
    // threads: it must be a pure function of its argument.
    std::function<QString(qint64 number)> piecePath;
    // Paths (absolute and cleaned, and canonical where they exist) that must
    // never be written: the run's inputs. A piece whose path is one fails.
    QSet<QString> protectedPaths;
};

// Reports of a cut in progress. Called from the cutter's threads (never two
// calls at once), so an implementation must only hand the news on.
class FlacCutObserver
{
public:
    virtual ~FlacCutObserver() = default;
    // The plan counted the samples the stream's frames hold (before
    // cutStarted; not called when the plan went by the header).
    virtual void lengthCounted(quint64 /*samples*/, unsigned /*sampleRate*/) {}
    // Decoding has begun; `expectedPieces` is a plan from the header (0: unknown).
    virtual void cutStarted(const FlacStreamInfo & /*info*/, qint64 /*expectedPieces*/) {}
    // Samples (per channel) of this file now encoded into pieces; at most
    // about twenty calls a second.
    virtual void samplesDone(quint64 /*samples*/) {}
    virtual void pieceStarted(qint64 /*number*/, qint64 /*expectedPieces*/) {}
    virtual void pieceWritten(qint64 /*number*/, const QString & /*path*/) {}
    virtual void pieceFailed(qint64 /*number*/, const QString & /*reason*/) {}
};

struct FlacCutResult
{
    enum class Check {
        Verified,   // the decoded audio matches the MD5 in the input's header
        NotSet,     // the header carries no MD5: nothing to compare with
        Mismatch,   // the audio does not match: damaged input (pieces kept)
        NotChecked, // the cut did not reach the end (stopped or failed)
        FramesOnly  // a copy without MD5s: every frame's CRCs checked, the audio not decoded
    };
    bool stopped = false;
    Failure fileFailure; // the file failed (unreadable, decoding error, ...)
    struct Piece
    {
        qint64 number = 0;
        QString path;    // final path
        Failure failure; // none: written
    };
    QList<Piece> pieces; // in order of number
    Check check = Check::NotChecked;
    FlacStreamInfo info;
    quint64 samplesDecoded = 0;
    qint64 piecesPlanned = 0; // from the samples the stream holds when planned; 0: unknown
    // Where the stream's header claimed another length than its frames hold.
    QString headerNote;
    // Bytes after the last frame that are no audio, left out (both ways of
    // cutting read them so).
    QString junkNote;
    // Where the tag block or a picture is damaged: what the pieces carry.
    QString metadataDamage;
    int piecesWritten() const;
    int piecesFailed() const;
};

// The pieces a cut of `request` makes, worked out without writing anything.
struct FlacCutPlan
{
    Failure failure; // the file cannot be cut as asked
    bool stopped = false;
    FlacStreamInfo info;
    PiecePlan plan;
    quint64 samples = 0; // the audio's length (0: unknown, the plan is open-ended)
    // The samples came from the stream's frames, not from its header.
    bool counted = false;
    // The frames end in damage (a frame cut short): planned by the samples
    // before it, the cut fails there.
    Failure damage;
    // Said when the header claims another length than the frames hold.
    QString headerNote;
    // Said when bytes that are no audio follow the last frame.
    QString junkNote;
    std::vector<QString> paths; // the pieces' final paths when the plan is fixed
    // What the plan knows of each piece beyond its place, by piece; empty
    // when its kind knows nothing more (pieces of equal length).
    struct PieceText
    {
        QString title;                       // the piece's TITLE (empty: the input's)
        QList<QPair<QString, QString>> tags; // fields over the input's own, by name
        // Nothing of its own: the piece is tagged as if it had no text.
        bool isEmpty() const { return title.isEmpty() && tags.isEmpty(); }
    };
    std::vector<PieceText> pieceTexts;
    qint64 count() const { return plan.count(samples); }
    // Piece `k` is tagged with its text: it has one, or numbering (`number`)
    // would not change the input's tags anyway.
    bool hasOwnTags(std::size_t k, bool number) const
    {
        return k < pieceTexts.size() && (!pieceTexts[k].isEmpty() || !number);
    }
};

} // namespace tessaline
