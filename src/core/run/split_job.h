// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/flac_cutter.h"
#include "core/run/split_failures.h"
#include "core/timing/split_interval.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace tessaline {

class BusyPointer;
class InputList;
class MessageSink;
class ProgressSink;

// Where a run stands, told whenever its audio moves on: the file (from 1),
// how far into that file and into the whole run, and the audio done so far
// (from which a caller works out the speed).
struct SplitProgress
{
    int file = 0;
    int files = 0;
    QString path;
    double fileSeconds = 0; // the file's length (a guess when it cannot be read)
    double fileFraction = 0;
    double runFraction = 0;
    double audioSeconds = 0; // of the whole run
};

// What one press of "Start Splitting" gives the run and where it reports.
struct SplitJobIo
{
    const InputList *files = nullptr;
    // The interval choice, read once per file.
    std::function<SplitInterval()> interval;
    // The output folder text: read once per piece made by ffmpeg, once per
    // file cut in the program.
    std::function<QString()> outputFolder;
    // Asks for a time text (prompt, default "120:00"); returns "" on cancel.
    // Nothing: the user chose to stop the run there (the files before keep
    // their pieces, no later file is split).
    std::function<std::optional<QString>(const QString &prompt, const QString &defaultText)>
        askTime;
    // Told before each piece is made: its number and how many pieces the file
    // gives (0 while a FLAC file whose header gives no length is being cut).
    std::function<void(qint64 number, qint64 count)> pieceStarted;
    ProgressSink *progress = nullptr;
    MessageSink *messages = nullptr;
    BusyPointer *pointer = nullptr;
    // false: the caller shows SplitResult::summary itself (the command line
    // prints it on stdout); the check messages are shown either way.
    bool showClosingMessage = true;
    int compressionLevel = 5; // libFLAC's level for FLAC pieces, 0..8
    int workers = 0;          // encoder threads for FLAC pieces; 0: one per core
    // Asked at each FLAC file: true makes its pieces of the input's own
    // frames (lossless copy); empty or false: they are encoded.
    std::function<bool()> copyFrames;
    bool computeMd5 = true; // with copyFrames: each piece's MD5 (false: left unset)
    // How FLAC files are planned beyond pieces of one length (the command
    // line's options); the output folder is filled in per file.
    FlacPlanOptions flacOptions;
    // Asked when the run has reached the end of the list: true while more
    // files are on their way into it (a folder scan still adding rows); the
    // run then waits for them instead of ending without them.
    std::function<bool()> moreFilesComing;
    // An ffmpeg run that shows no progress for this long is stopped and its
    // piece fails.
    int toolStallSeconds = 60;
    // FLAC files the folders' scan had to leave out (names that are not
    // valid UTF-8): not split, so the run cannot end as done.
    int filesLeftOut = 0;
    // A stop asked from outside the event loop (a signal's handler sets it):
    // looked at where the run waits on its own thread, so that the stop is
    // not held up there; the run then ends as by cancel().
    const std::atomic<bool> *stopRequested = nullptr;
    // Told as the run moves on (see SplitProgress).
    std::function<void(const SplitProgress &progress)> progressed;
    // Told of each failure as it happens: a piece (`piece` from 1) or the
    // whole file (`piece` 0), with the reason the summary gives.
    std::function<void(const QString &input, qint64 piece, const QString &reason)> failed;
    // Told of each FLAC piece as it ends: written (`reason` empty) or failed.
    std::function<void(const QString &input, qint64 number, const QString &path,
                       const QString &reason)>
        pieceFinished;
    // Told as each file the run came to ends (not one the run was stopped
    // in): how it ended, as the closing message and the JSON tell it.
    std::function<void(const SplitFileOutcome &outcome)> fileEnded;
};

struct SplitResult
{
    enum class Outcome {
        Ignored,    // a run was already in progress
        NotStarted, // a check failed (no files, no folder, no tool)
        Done,       // every piece of every file was written
        Failed,     // some pieces or files failed; summary says which
        Cancelled,  // cancel() was called
    };
    Outcome outcome = Outcome::NotStarted;
    int piecesPlanned = 0; // what the files' audio holds, as far as it is known
    int piecesWritten = 0;
    int piecesFailed = 0;          // planned and not written
    int filesFailed = 0;           // not split completely
    QList<SplitFileOutcome> files; // one per file the run came to, in order
    QString summary; // the closing message shown to the user ("Done." or the failure summary)
    QString summaryRealNames; // the same with names as they are, for JSON
    // One line per FLAC file cut to its end: whether its audio matched the
    // MD5 its header carries ("verified"), or there was none to compare with;
    // and where a header claimed another length than the audio has. The name
    // is shown as oneLine() gives it.
    QStringList checks;
    // The same, the file's real name apart from what was found.
    struct FileCheck
    {
        QString input;
        QString verdict;
    };
    QList<FileCheck> fileChecks;
};

// The split run. FLAC files are cut in the program on worker threads; other
// audio goes to ffmpeg, one run per piece. The run is driven by the event
// loop of the thread that starts it and reports through the sinks of
// SplitJobIo and the signals below.
class SplitJob : public QObject
{
    Q_OBJECT
public:
    explicit SplitJob(SplitJobIo io, QObject *parent = nullptr);
    ~SplitJob() override;

    // Starts a run and returns; finished() follows (at once when a check
    // fails). Returns false, doing nothing, while a run is in progress.
    bool start();
    // start() and a wait in a local event loop until the run has finished,
    // for callers without an event loop of their own. Ignored while running.
    SplitResult run();
    bool isBusy() const;
    // Stops the run: the tool or the cutter stopped, the half-written piece
    // removed, the pieces already written kept. finished() follows with
    // Cancelled. Safe to call at any time.
    void cancel();
    // How FLAC pieces are planned and encoded in the runs started from now on.
    void setFlacOptions(const FlacPlanOptions &options, int compressionLevel);

Q_SIGNALS:
    void fileStarted(int index, int count, const QString &path);
    // `fraction` of the run's audio is done; `audioSeconds` of it in seconds.
    void progressChanged(double fraction, double audioSeconds);
    void finished(const tessaline::SplitResult &result);

private:
    class Private;
    Private *d;
};

} // namespace tessaline
