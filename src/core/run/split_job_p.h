// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The split run's state, shared by the files that drive the run
// (split_job.cpp) and make its pieces (split_job_pieces.cpp).

#include "core/flac/flac_cutter.h"
#include "core/run/file_plan.h"
#include "core/run/split_failures.h"
#include "core/run/split_job.h"
#include "core/services/busy_pointer.h"
#include "core/services/error_report.h"
#include "core/services/message_sink.h"
#include "core/services/progress_sink.h"
#include "core/tools/audio_probe.h"
#include "core/tools/encoder_tool.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tessaline {

// Stand-in for a bar a caller left out, so that the run never dereferences null.
class NoProgress : public ProgressSink
{
public:
    int value() const override { return m_value; }
    void setValue(int value) override { m_value = value; }
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    int m_value = 0;
    QString m_text;
};

// The names under which a path may be known: as written (absolute, cleaned)
// and, when it exists, with its links resolved.
QStringList pathKeys(const QString &path);

class SplitJob::Private
{
public:
    Private(SplitJob *q, SplitJobIo io);

    // split_job.cpp: the run from file to file
    void begin();
    void resetRun();
    // Ends a run that never reached a file, with `summary` shown at `line`.
    void endBeforeFiles(const QString &summary, int line);
    void removeStalePieces(const QString &folder);
    // Weighs every listed file for the bar; true when one of them needs ffmpeg.
    bool weighFiles();
    // False when ffmpeg is missing; the run has then ended.
    bool findToolAtStart();
    void nextFile();
    // Moves on to the next row and announces it; false when the run ends
    // here or waits for files still coming.
    bool takeNextFile();
    void skipFile(const QString &problem);
    // A file that is not FLAC, cut by ffmpeg.
    void startToolFile(qint64 intervalSeconds);
    // Reads the input with ffprobe; a failure says why it cannot be cut.
    Failure probeInput();
    void takeAddedFiles();
    void fileDone();
    void finishRun();
    void reportProgress(double fileSeconds);
    SplitInterval intervalForFile(const QString &input, bool *reported);

    // split_job_pieces.cpp: the pieces of one file
    class CutNews;
    void startToolPieces(qint64 intervalSeconds);
    void nextToolPiece();
    // Tells that the next piece starts; returns the output folder and sets finalPath.
    QString announceToolPiece();
    // Why none of the file's pieces may be made by the tool; none when they may.
    Failure toolPiecesProblem(const QString &folder) const;
    // Why this piece may not be made at finalPath; none when it may.
    Failure toolPieceRefusal();
    void startTool(bool withPicture);
    // The piece's partial file: made and locked before the tool runs, let go
    // (and removed unless it was named) after.
    Failure createToolPartial();
    void releaseToolPartial(bool remove);
    void toolPieceEnded(int code);
    void startCut(qint64 intervalSeconds);
    // The cutter's request for the input, all but the piece names.
    FlacCutRequest cutRequest(qint64 intervalSeconds) const;
    // The names of the input's pieces in `folder`, padded to `planned` pieces.
    std::function<QString(qint64)> cutPiecePaths(const QString &folder, qint64 planned) const;
    // Keeps the cut off the inputs and other files' pieces, and clears this
    // file's own pieces of an earlier turn.
    void protectOtherPieces(FlacCutRequest &request);
    void runCut(const FlacCutRequest &request);
    void cutEnded(const FlacCutResult &cut);
    void takeCutPieces(const FlacCutResult &cut);
    // The file's own failure, or its lack of audio.
    void addCutFailure(const FlacCutResult &cut);
    // The header's note, the MD5's verdict and the tags' damage.
    void addCutChecks(const FlacCutResult &cut);
    // The pieces the file's audio holds, as far as the cut tells.
    qint64 plannedPieces(const FlacCutResult &cut) const;
    void joinCut();
    // Why a piece may not be written at `path`; none when it may.
    Failure refusal(const QString &path) const;
    void remember(const QString &piecePath, qint64 number);
    // Where piece `number` of the input goes; a name without an extension
    // takes the usual one of its content.
    QString piecePath(const QString &folder, qint64 number) const;
    // Why none of the input's pieces may be written: one of them would land
    // on a piece made from another file of the same name. None when none would.
    Failure sameNameClash(const QString &folder) const;
    // Why the written piece is not the planned one; none when it is, or when
    // there was nothing to write (`nothingToWrite`).
    Failure pieceCheck(bool *nothingToWrite) const;
    // A piece this run made from the same file at the same path (a file
    // listed twice) is its own to replace; returns whether `path` was one.
    bool removeOwnPiece(const QString &path);

    SplitJob *q;
    SplitJobIo io;
    std::unique_ptr<Trap> trap;
    bool busy = false;
    bool cancelled = false;
    bool finishing = false;
    SplitResult result;
    SplitFailures failures;
    QSet<QString> inputKeys;
    // Pieces written in this run, by path, and the input each was made from.
    QHash<QString, QString> madeFrom;
    int piecesWritten = 0;
    bool inFile = false; // a file has begun and not yet ended
    QList<SplitResult::FileCheck> checks;
    // The input's check, as the result carries it.
    void addCheck(const QString &verdict) { checks.append({input, verdict}); }

    // Audio of every file in seconds (a guess where it cannot be read), for
    // a bar that moves with the audio done.
    QList<double> weights;
    double totalSeconds = 0;
    double doneSeconds = 0;
    // The current file's length as its frames hold it, in place of the
    // header's (or MediaInfo's) first guess.
    void setFileSeconds(double seconds);

    int count = 0;
    int index = 0;
    QString input;
    // The times this file is cut at instead of the run's plan (empty: the run's).
    std::optional<FilePlan> filePlan; // the file's own plan; nothing: the run's options
    // How the file being cut is planned: its own plan's options or the run's.
    const FlacPlanOptions &fileOptions() const
    {
        return filePlan ? filePlan->options : io.flacOptions;
    }

    // A file going to ffmpeg, one piece at a time
    EncoderTool encoder;
    QString tool;
    qint64 interval = 0;
    double duration = 0;
    qint64 pieceCount = 0;
    qint64 piece = 0;
    // The hidden file the tool writes the piece to, created and locked here
    // (the lock held by partialFd while the tool writes it).
    QString partialPath;
    int partialFd = -1;
    QString finalPath;
    QString barText;
    int barValue = 0;
    bool pictureDropped = false;
    QString probeTool;
    AudioProbe audio;
    QString audioCodec;
    QString pieceExtension;
    // The highest piece number written in this run, for sameNameClash.
    qint64 mostPieces = 0;

    // A FLAC file cut on worker threads
    std::thread cutThread;
    std::atomic<bool> stopCut{false};
    unsigned cutRate = 0;

    SilentMessages noMessages;
    NoProgress noProgress;
    UnseenPointer noPointer;
    MessageSink *messages = nullptr;
    ProgressSink *bar = nullptr;
    BusyPointer *pointer = nullptr;
};

} // namespace tessaline
