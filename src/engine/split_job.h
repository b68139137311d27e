#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessaline {

class BusyPointer;
class InputList;
class MessageSink;
class ProgressSink;

// What one press of "Start Splitting" gives the run and where it reports.
struct SplitJobIo
{
    const InputList *files = nullptr;
    // The current text of the interval menu (" Split Every 5:00"), read once per file.
    std::function<QString()> intervalText;
    // The output folder text, read once per piece.
    std::function<QString()> outputFolder;
    // Asks for a time text (prompt, default "120:00"); returns "" on cancel.
    std::function<QString(const QString &prompt, const QString &defaultText)> askTime;
    // Told before each piece is made: its number and how many pieces the file
    // gives, for a caller that shows more than the bar (the command line).
    std::function<void(qint64 number, qint64 count)> pieceStarted;
    ProgressSink *progress = nullptr;
    MessageSink *messages = nullptr;
    BusyPointer *pointer = nullptr;
    // false: the caller shows SplitResult::summary itself (the command line
    // prints it on stdout); the check messages are shown either way.
    bool showClosingMessage = true;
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
    int piecesWritten = 0;
    int piecesFailed = 0;
    int filesFailed = 0;
    QString summary; // the closing message shown to the user ("Done." or the failure summary)
};

// The split run: one ffmpeg run per piece for every listed file.
class SplitJob : public QObject
{
    Q_OBJECT
public:
    explicit SplitJob(SplitJobIo io, QObject *parent = nullptr);
    ~SplitJob() override;

    // Runs to completion on the calling thread, processing user-interface events
    // while it waits. A call while a run is in progress returns Ignored at once.
    SplitResult run();
    bool isBusy() const;
    // Stops the running tool, removes its half-written piece; run() then returns
    // Cancelled at once. Safe to call at any time.
    void cancel();

private:
    class Private;
    Private *d;
};

} // namespace tessaline
