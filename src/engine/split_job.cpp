#include "engine/split_job.h"

#include "engine/busy_pointer.h"
#include "engine/duration_probe.h"
#include "engine/encoder_tool.h"
#include "engine/error_report.h"
#include "engine/file_ops.h"
#include "engine/input_list.h"
#include "engine/message_sink.h"
#include "engine/progress_sink.h"
#include "engine/split_failures.h"
#include "engine/split_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace tessaline {

namespace {

// Stand-ins for sinks a caller left out, so that the run never dereferences null.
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
QStringList pathKeys(const QString &path)
{
    QStringList keys;
    if (path.isEmpty())
        return keys;
    const QFileInfo info(path);
    keys << QDir::cleanPath(info.absoluteFilePath());
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        keys << canonical;
    return keys;
}

} // namespace

class SplitJob::Private
{
public:
    explicit Private(SplitJobIo io) : io(std::move(io)) {}

    void runSteps(SplitResult &result);
    bool splitFile(Trap &trap, int index, int count);
    // false when the run was cancelled during the piece
    bool makePiece(const QString &tool, const QString &input, const QString &length, qint64 start,
                   const QString &outputPath, qint64 number, int count);

    SplitJobIo io;
    bool busy = false;
    bool cancelled = false;
    EncoderTool encoder;
    SplitFailures failures;
    QSet<QString> inputKeys;
    // Pieces written in this run, by path, and the input each was made from.
    QHash<QString, QString> madeFrom;
    int piecesWritten = 0;

    SilentMessages noMessages;
    NoProgress noProgress;
    UnseenPointer noPointer;
    MessageSink *messages = nullptr;
    ProgressSink *bar = nullptr;
    BusyPointer *pointer = nullptr;
    QString tool;
};

SplitJob::SplitJob(SplitJobIo io, QObject *parent) : QObject(parent), d(new Private(std::move(io)))
{}

SplitJob::~SplitJob()
{
    cancel();
    delete d;
}

bool SplitJob::isBusy() const
{
    return d->busy;
}

void SplitJob::cancel()
{
    if (!d->busy)
        return;
    d->cancelled = true;
    d->encoder.stop();
}

SplitResult SplitJob::run()
{
    SplitResult result;
    if (d->busy) { // line 100
        result.outcome = SplitResult::Outcome::Ignored;
        return result;
    }
    d->busy = true; // line 102
    d->cancelled = false;
    d->failures = SplitFailures();
    d->inputKeys.clear();
    d->madeFrom.clear();
    d->piecesWritten = 0;
    d->messages = d->io.messages ? d->io.messages : &d->noMessages;
    d->bar = d->io.progress ? d->io.progress : &d->noProgress;
    d->pointer = d->io.pointer ? d->io.pointer : &d->noPointer;

    d->runSteps(result);

    d->busy = false; // line 204
    return result;
}

void SplitJob::Private::runSteps(SplitResult &result)
{
    Trap trap(*messages, QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));

    int count = 0;
    trap.at(106, [&] { count = io.files ? io.files->count() : 0; });
    if (count <= 0) {
        result.summary = QStringLiteral("No files added.");
        trap.at(202, [&] { messages->information(result.summary); });
        return;
    }
    bool folderExists = false;
    trap.at(108, [&] { folderExists = IsDirectory(io.outputFolder()); });
    if (!folderExists) {
        result.summary = QStringLiteral("Folder does not exist. Please select another folder.");
        trap.at(200, [&] { messages->information(result.summary); });
        return;
    }
    trap.at(108, [&] { pointer->setBusy(true); });

    // No tool, no pieces: say what is missing instead of failing every piece.
    QString problem;
    trap.at(110, [&] { tool = EncoderTool::findTool(&problem); });
    if (tool.isEmpty()) {
        trap.at(182, [&] { pointer->setBusy(false); });
        result.summary = problem.isEmpty() ? QStringLiteral("ffmpeg was not found.") : problem;
        messages->information(result.summary);
        return;
    }

    // The run's own inputs are never written over, whatever the output folder.
    trap.at(122, [&] {
        for (int i = 1; i <= count; ++i)
            for (const QString &key : pathKeys(io.files->pathAt(i)))
                inputKeys.insert(key);
    });

    for (int i = 1; i <= count && !cancelled; ++i) // line 122
        splitFile(trap, i, count);

    trap.at(182, [&] { pointer->setBusy(false); });
    trap.at(180, [&] { bar->setValue(0); });
    trap.at(184, [&] { bar->setText(QStringLiteral("Progress Bar")); });

    result.piecesWritten = piecesWritten;
    result.piecesFailed = failures.piecesFailed();
    result.filesFailed = failures.filesFailed();
    if (cancelled) {
        result.outcome = SplitResult::Outcome::Cancelled;
        return;
    }
    result.outcome = failures.isEmpty() ? SplitResult::Outcome::Done : SplitResult::Outcome::Failed;
    result.summary = failures.isEmpty() ? QStringLiteral("Done.") : failures.summary(count);
    if (io.showClosingMessage)
        trap.at(198, [&] { messages->information(result.summary); });
}

bool SplitJob::Private::splitFile(Trap &trap, int index, int count)
{
    QString input;
    trap.at(124, [&] { pointer->setBusy(true); });
    trap.at(126, [&] { input = io.files->pathAt(index); });
    trap.at(128, [&] { bar->setValue(int(RoundHalfEven(double(index) / count * 100))); });
    trap.at(130, [&] { bar->setText(QStringLiteral("Processing: ") + FileNamePart(input)); });
    trap.at(132, [&] { QCoreApplication::processEvents(); });
    if (cancelled)
        return false;
    // The count was fixed at the start; a row removed since then is skipped.
    if (input.isEmpty()) {
        failures.addFile(QStringLiteral("(row ") + QString::number(index) + u')',
                         QStringLiteral("it is no longer in the list"));
        return true;
    }
    // Rows may have moved since the start: this file is protected in any case.
    for (const QString &key : pathKeys(input))
        inputKeys.insert(key);

    QString timeText;
    trap.at(140, [&] { timeText = io.intervalText().mid(IntervalTextStart); });
    if (timeText == QLatin1String("X")) {
        timeText.clear();
        trap.at(144, [&] {
            if (io.askTime)
                timeText =
                    io.askTime(QLatin1String(CustomTimePrompt), QLatin1String(CustomTimeDefault));
        });
    }
    double value = 0;
    qint64 interval = 0;
    trap.at(146, [&] {
        value = TimeToDouble(timeText, *messages);
        bool overflow = false;
        interval = SecondsOf(value, &overflow);
        if (overflow)
            DoubleToTime(value, messages);
    });
    if (cancelled)
        return false;
    // A cancelled or unreadable time would make pieces of no length for ever.
    if (interval <= 0) {
        failures.addFile(input, QStringLiteral("the time \"") + timeText +
                                    QStringLiteral("\" is not a usable interval"));
        return true;
    }

    // The duration is this file's own: a file that cannot be read is skipped,
    // never split by the length of the one before it.
    double duration = 0;
    trap.at(148, [&] { duration = DurationProbe(input); });
    if (duration <= 0) {
        failures.addFile(input, FileExists(input) ? QStringLiteral("its duration could not be read")
                                                  : QStringLiteral("the file does not exist"));
        return true;
    }

    const QString length = FormatSeconds(interval);
    const qint64 pieces = PieceCount(interval, duration);
    for (qint64 k = 0;; ++k) {
        trap.at(150, [&] { QCoreApplication::processEvents(); });
        if (cancelled)
            return false;
        QString outputPath;
        trap.at(152, [&] {
            outputPath = NormPath(io.outputFolder() + u'/' + FileNamePart(PieceName(input, k + 1)));
            if (io.pieceStarted)
                io.pieceStarted(k + 1, pieces);
        });
        bool ok = true;
        trap.at(166, [&] {
            ok = makePiece(tool, input, length, k * interval, outputPath, k + 1, count);
        });
        if (!ok)
            return false;
        if (double((k + 1) * interval) > duration) // line 174
            break;
    }
    return true;
}

bool SplitJob::Private::makePiece(const QString &tool, const QString &input, const QString &length,
                                  qint64 start, const QString &outputPath, qint64 number, int count)
{
    for (const QString &key : pathKeys(outputPath)) {
        if (inputKeys.contains(key)) {
            failures.addPiece(input, number,
                              QStringLiteral("not written, it would replace the input file ") +
                                  outputPath);
            return true;
        }
        // Files of one name from two folders would give the same piece names:
        // the second must not silently replace the first one's pieces.
        const auto earlier = madeFrom.constFind(key);
        if (earlier != madeFrom.constEnd() && *earlier != pathKeys(input).constLast()) {
            failures.addPiece(input, number,
                              QStringLiteral("not written, it would replace the piece made from ") +
                                  *earlier);
            return true;
        }
    }
    RemoveFile(outputPath); // line 154
    // A stop that came while events were processed: no new tool is started.
    if (cancelled)
        return false;

    const QString barText = bar->text();
    const int barValue = bar->value();
    const QString startText = FormatSeconds(start);
    int code = encoder.runAndWait(
        tool, EncoderTool::pieceArguments(input, length, startText, outputPath, true), bar, barText,
        barValue, count);
    if (!encoder.stopped() && !cancelled && code != 0 && EncoderTool::seeksBeforeInput(input)) {
        // Some pictures cannot go into a FLAC piece; the audio never depends on them.
        RemoveFile(outputPath);
        if (!cancelled)
            code = encoder.runAndWait(
                tool, EncoderTool::pieceArguments(input, length, startText, outputPath, false), bar,
                barText, barValue, count);
    }
    if (encoder.stopped() || cancelled) {
        RemoveFile(outputPath);
        return false;
    }
    if (code != 0) {
        // A failed run leaves nothing that could pass for a complete piece.
        RemoveFile(outputPath);
        QString reason = encoder.lastErrorLine();
        if (code < 0 && reason.isEmpty())
            reason = QStringLiteral("ffmpeg could not be started");
        if (reason.isEmpty())
            reason = QStringLiteral("ffmpeg ended with code ") + QString::number(code);
        failures.addPiece(input, number, reason);
        return true;
    }
    ++piecesWritten;
    for (const QString &key : pathKeys(outputPath))
        madeFrom.insert(key, pathKeys(input).constLast());
    return true;
}

} // namespace tessaline
