// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/split_job.h"

#include "core/files/display_text.h"
#include "core/files/file_ops.h"
#include "core/files/partial_file.h"
#include "core/files/special_file.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_marker.h"
#include "core/run/input_list.h"
#include "core/run/split_job_p.h"
#include "core/timing/split_timing.h"
#include "core/tools/duration_probe.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace tessaline {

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

namespace {

// Why `path` cannot be read at all; none when it can.
Failure openProblem(const QString &path)
{
    const auto unreadable = [](const QString &why) {
        return Failure(FailureKind::Unreadable, why);
    };
    if (!fileExists(path)) {
        // What cannot be decoded stands as U+FFFD in the name, so no file has it.
        if (path.contains(QChar::ReplacementCharacter) && !QFile::exists(path))
            return unreadable(QStringLiteral("its name is not valid UTF-8, so the file cannot be "
                                             "opened by that name"));
        return unreadable(QStringLiteral("the file does not exist"));
    }
    if (isDirectory(path))
        return unreadable(QStringLiteral("it is a folder, not a file"));
    if (const QFileInfo link(path); link.isSymLink() && !link.exists())
        return unreadable(QStringLiteral("it is a link to %1, which does not exist")
                              .arg(oneLine(link.symLinkTarget())));
    if (const Failure special = specialFileRefusal(path))
        return special;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("the file exists but cannot be opened (") +
                          file.errorString() + u')');
    return Failure();
}

// The audio's length in seconds for the bar; 0 when unknown. `needsTool`:
// the file is not FLAC and goes to ffmpeg.
double audioSeconds(const QString &path, bool *needsTool)
{
    const FlacStreamInfo info = readFlacStreamInfo(path);
    double seconds = info.valid ? info.seconds() : 0;
    const bool isFile = QFileInfo(path).isFile();
    *needsTool = !info.valid && isFile;
    // A FLAC header without a length: MediaInfo's estimate will do for the bar.
    if (seconds <= 0 && isFile)
        seconds = probeDuration(path);
    return seconds;
}

QString leftOutLine(int files)
{
    return QStringLiteral("Not every file was split: ") + QString::number(files) +
           (files == 1 ? QStringLiteral(" FLAC file was") : QStringLiteral(" FLAC files were")) +
           QStringLiteral(" left out of the folders because its name is not valid UTF-8.");
}

} // namespace

SplitJob::Private::Private(SplitJob *q, SplitJobIo io) : q(q), io(std::move(io))
{
    messages = this->io.messages ? this->io.messages : &noMessages;
    bar = this->io.progress ? this->io.progress : &noProgress;
    pointer = this->io.pointer ? this->io.pointer : &noPointer;
    // Queued, so that a tool that cannot even start never re-enters the run.
    QObject::connect(
        &encoder, &EncoderTool::finished, q, [this](int code) { toolPieceEnded(code); },
        Qt::QueuedConnection);
}

SplitJob::SplitJob(SplitJobIo io, QObject *parent)
    : QObject(parent), d(new Private(this, std::move(io)))
{}

SplitJob::~SplitJob()
{
    d->stopCut = true;
    d->encoder.stop();
    d->joinCut();
    delete d;
}

bool SplitJob::isBusy() const
{
    return d->busy;
}

void SplitJob::cancel()
{
    if (!d->busy || d->cancelled)
        return;
    d->cancelled = true;
    d->stopCut = true;
    // The tool ends here; its piece is removed when its end is handled.
    d->encoder.stop();
    if (!d->encoder.isRunning() && !d->cutThread.joinable())
        QTimer::singleShot(0, this, [this] { d->nextFile(); });
}

bool SplitJob::start()
{
    if (d->busy)
        return false;
    d->busy = true;
    d->begin();
    return true;
}

SplitResult SplitJob::run()
{
    if (d->busy) {
        SplitResult ignored;
        ignored.outcome = SplitResult::Outcome::Ignored;
        return ignored;
    }
    QEventLoop loop;
    connect(this, &SplitJob::finished, &loop, &QEventLoop::quit);
    start();
    if (d->busy)
        loop.exec();
    return d->result;
}

void SplitJob::Private::begin()
{
    resetRun();
    trap->at(106, [&] { count = io.files ? io.files->count() : 0; });
    if (count <= 0) {
        endBeforeFiles(QStringLiteral("No files added."), 202);
        return;
    }
    bool folderExists = false;
    QString folder;
    trap->at(108, [&] {
        folder = io.outputFolder();
        folderExists = isDirectory(folder);
    });
    if (!folderExists) {
        endBeforeFiles(QStringLiteral("Folder does not exist. Please select another folder."), 200);
        return;
    }
    trap->at(108, [&] { pointer->setBusy(true); });
    removeStalePieces(folder);
    if (weighFiles() && !findToolAtStart())
        return;
    QTimer::singleShot(0, q, [this] { nextFile(); });
}

void SplitJob::Private::resetRun()
{
    trap = std::make_unique<Trap>(*messages, SplitRunCommand);
    cancelled = false;
    stopCut = false;
    result = SplitResult();
    failures = SplitFailures();
    failures.setListener(io.failed);
    inputKeys.clear();
    madeFrom.clear();
    checks.clear();
    piecesWritten = 0;
    inFile = false;
    weights.clear();
    totalSeconds = doneSeconds = 0;
    index = 0;
    tool.clear();
    probeTool.clear();
    mostPieces = 0;
    count = 0;
}

void SplitJob::Private::endBeforeFiles(const QString &summary, int line)
{
    result.summary = summary;
    trap->at(line, [&] { messages->information(result.summary); });
    busy = false;
    Q_EMIT q->finished(result);
}

// What a killed run left half-written is removed; a running one's is locked.
void SplitJob::Private::removeStalePieces(const QString &folder)
{
    trap->at(108, [&] {
        if (const int removed = removeStalePartialFiles(folder); removed > 0)
            checks.append(
                {QString(), QString::number(removed) +
                                (removed == 1 ? QStringLiteral(" unfinished piece")
                                              : QStringLiteral(" unfinished pieces")) +
                                QStringLiteral(" left in ") + oneLine(folder) +
                                QStringLiteral(" by an earlier run that was killed ") +
                                (removed == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
                                QStringLiteral(" removed.")});
    });
}

// The run's own inputs are never written over, whatever the output folder.
// Their lengths weigh the bar; ffmpeg is needed only for audio that is not FLAC.
bool SplitJob::Private::weighFiles()
{
    bool needsTool = false;
    trap->at(122, [&] {
        for (int i = 1; i <= count; ++i) {
            const QString path = io.files->pathAt(i);
            for (const QString &key : pathKeys(path))
                inputKeys.insert(key);
            bool toFfmpeg = false;
            weights << audioSeconds(path, &toFfmpeg);
            needsTool = needsTool || toFfmpeg;
        }
    });
    // Files whose length is unknown weigh as much as the others on average.
    double known = 0;
    int knownCount = 0;
    for (double w : weights)
        if (w > 0) {
            known += w;
            ++knownCount;
        }
    const double guess = knownCount > 0 ? known / knownCount : 1;
    for (double &w : weights) {
        if (w <= 0)
            w = guess;
        totalSeconds += w;
    }
    while (weights.size() < count)
        weights << guess;
    return needsTool;
}

bool SplitJob::Private::findToolAtStart()
{
    Result<QString> found = Failure(FailureKind::Missing, QStringLiteral("ffmpeg was not found."));
    trap->at(110, [&] { found = EncoderTool::findTool(); });
    if (found) {
        tool = *found;
        return true;
    }
    trap->at(182, [&] { pointer->setBusy(false); });
    result.summary = found.failure().text;
    messages->information(result.summary);
    busy = false;
    Q_EMIT q->finished(result);
    return false;
}

void SplitJob::Private::setFileSeconds(double seconds)
{
    if (index < 1 || index > weights.size() || seconds <= 0)
        return;
    double &weight = weights[index - 1];
    totalSeconds += seconds - weight;
    weight = seconds;
}

void SplitJob::Private::reportProgress(double fileSeconds)
{
    const double weight = weights.value(index - 1);
    const double done = doneSeconds + qBound(0.0, fileSeconds, weight);
    const double fraction = totalSeconds > 0 ? done / totalSeconds : 0;
    trap->at(128, [&] { bar->setValue(int(roundHalfEven(fraction * 100))); });
    Q_EMIT q->progressChanged(fraction, done);
    if (io.progressed) {
        SplitProgress progress;
        progress.file = index;
        progress.files = count;
        progress.path = input;
        progress.fileSeconds = weight;
        progress.fileFraction = weight > 0 ? qBound(0.0, fileSeconds / weight, 1.0) : 0;
        progress.runFraction = fraction;
        progress.audioSeconds = done;
        io.progressed(progress);
    }
}

SplitInterval SplitJob::Private::intervalForFile(const QString &input, bool *reported)
{
    SplitInterval chosen;
    trap->at(140, [&] { chosen = io.interval ? io.interval() : SplitInterval(); });
    if (!chosen.asksEachFile())
        return chosen;
    // The typed time stands for this file alone; the next one is asked again.
    QString timeText;
    bool stopHere = false;
    trap->at(144, [&] {
        if (!io.askTime)
            return;
        const std::optional<QString> answer =
            io.askTime(QLatin1String(CustomTimePrompt), QLatin1String(CustomTimeDefault));
        stopHere = !answer;
        timeText = answer.value_or(QString());
    });
    if (stopHere) {
        q->cancel();
        return SplitInterval();
    }
    SplitInterval typed;
    trap->at(146, [&] {
        const double value = minutesSecondsValue(timeText, *messages);
        bool overflow = false;
        typed = SplitInterval::every(secondsOf(value, &overflow));
        if (overflow)
            minutesSecondsText(value, messages);
    });
    *reported = typed.seconds() <= 0;
    if (*reported && !cancelled)
        failures.addFile(input, QStringLiteral("the time \"") + timeText +
                                    QStringLiteral("\" is not a usable interval"));
    return typed;
}

// Files added to the list during the run are split in it too: the run goes
// on to the end of the list as it stands when it gets there.
void SplitJob::Private::takeAddedFiles()
{
    const int listed = io.files ? io.files->count() : 0;
    if (listed <= count)
        return;
    const double guess = count > 0 ? totalSeconds / count : 1;
    for (int i = count + 1; i <= listed; ++i) {
        const QString path = io.files->pathAt(i);
        for (const QString &key : pathKeys(path))
            inputKeys.insert(key);
        bool toFfmpeg = false;
        double seconds = audioSeconds(path, &toFfmpeg);
        if (seconds <= 0)
            seconds = guess;
        weights << seconds;
        totalSeconds += seconds;
    }
    count = listed;
}

void SplitJob::setFlacOptions(const FlacPlanOptions &options, int compressionLevel)
{
    d->io.flacOptions = options;
    d->io.compressionLevel = compressionLevel;
}

void SplitJob::Private::nextFile()
{
    if (!takeNextFile())
        return;
    // The count was fixed at the start; a row removed since then is skipped.
    if (input.isEmpty()) {
        const bool listed = index <= io.files->count();
        failures.addFile(QStringLiteral("(row ") + QString::number(index) + u')',
                         listed ? QStringLiteral("an empty file name")
                                : QStringLiteral("it is no longer in the list"));
        fileDone();
        return;
    }
    // Rows may have moved since the start: this file is protected in any case.
    for (const QString &key : pathKeys(input))
        inputKeys.insert(key);

    bool reported = false;
    // A file with a plan of its own is cut by it: no interval is asked for
    // unless its plan leaves the length to the run ("Split Every X").
    const bool ownLength =
        filePlan && (filePlan->intervalSeconds > 0 || (filePlan->kind() != PlanKind::Interval &&
                                                       filePlan->kind() != PlanKind::CueSheet));
    const SplitInterval chosen =
        ownLength ? SplitInterval::every(std::max<qint64>(filePlan->intervalSeconds, 1))
                  : intervalForFile(input, &reported);
    if (cancelled) {
        finishRun();
        return;
    }
    if (chosen.seconds() <= 0) {
        // A cancelled or unreadable time would make pieces of no length for
        // ever; a typed one has been reported already.
        if (!reported)
            failures.addFile(input, QStringLiteral("no usable interval was chosen"));
        fileDone();
        return;
    }
    if (const Failure problem = openProblem(input)) {
        skipFile(problem.text);
        return;
    }
    if (isFlacStream(input)) {
        pieceExtension = QStringLiteral("flac");
        // Any stream of one sample or more is at least one piece, cut exactly.
        startCut(chosen.seconds());
        return;
    }
    // A FLAC stream whose header is damaged is said to be so, not handed to
    // ffmpeg, whose words would only confuse.
    if (hasFlacMarker(input)) {
        skipFile(readFlacHeader(input).failure.text);
        return;
    }
    startToolFile(chosen.seconds());
}

bool SplitJob::Private::takeNextFile()
{
    if (!cancelled && index >= count) {
        if (io.moreFilesComing && io.moreFilesComing()) {
            QTimer::singleShot(50, q, [this] { nextFile(); });
            return false;
        }
        trap->at(122, [&] { takeAddedFiles(); });
    }
    if (cancelled || index >= count) {
        finishRun();
        return false;
    }
    ++index;
    input.clear();
    filePlan.reset();
    trap->at(124, [&] { pointer->setBusy(true); });
    trap->at(126, [&] {
        input = io.files->pathAt(index);
        filePlan = io.files->ownPlanAt(index);
    });
    failures.beginFile(input);
    inFile = true;
    reportProgress(0);
    trap->at(130, [&] { bar->setText(QStringLiteral("Processing: ") + fileNamePart(input)); });
    Q_EMIT q->fileStarted(index, count, input);
    return true;
}

void SplitJob::Private::skipFile(const QString &problem)
{
    failures.addFile(input, problem);
    fileDone();
}

void SplitJob::Private::startToolFile(qint64 intervalSeconds)
{
    // Equal parts, pauses, names and numbers are planned by the FLAC cutter
    // alone: ffmpeg would cut such a file by the interval instead.
    if (fileOptions().plansWholeFile()) {
        skipFile(!filePlan || filePlan->options.kind != FlacPlanKind::AtTimes
                     ? QStringLiteral("it is not a FLAC file, and the split "
                                      "options chosen apply to FLAC files only")
                     : QStringLiteral("it is not a FLAC file, and cutting at "
                                      "given times applies to FLAC files only"));
        return;
    }
    // A file added during the run may be the first that needs ffmpeg.
    if (tool.isEmpty()) {
        const Result<QString> found = EncoderTool::findTool();
        if (!found) {
            skipFile(found.failure().text);
            return;
        }
        tool = *found;
    }
    if (const Failure failure = probeInput()) {
        // A signal came while the probe ran: the run ends here, as stopped.
        if (failure.kind == FailureKind::Stopped) {
            q->cancel();
            return;
        }
        skipFile(failure.text);
        return;
    }
    duration = audio.seconds;
    pieceExtension = usualExtension(audio);
    startToolPieces(intervalSeconds);
}

// The length is this file's own: a file that cannot be read is skipped,
// never split by the length of the one before it.
Failure SplitJob::Private::probeInput()
{
    duration = 0;
    audio = AudioProbe();
    Failure failure;
    trap->at(148, [&] {
        if (probeTool.isEmpty())
            probeTool = findProbeTool(tool);
        const Result<AudioProbe> probed = probeAudio(probeTool, input, io.stopRequested);
        audio = probed.valueOr(AudioProbe());
        failure = probed.failure();
    });
    if (!failure && audio.samples <= 0)
        failure = Failure(FailureKind::Refused, QStringLiteral("it holds no audio (0 samples)"));
    else if (!failure && audio.seconds < 0.001)
        failure = Failure(FailureKind::Refused, QStringLiteral("it is shorter than 1 ms"));
    if (!failure) {
        const Result<QString> codec = EncoderTool::codecForPieces(audio.codec);
        audioCodec = codec.valueOr(QString());
        failure = codec.failure();
    }
    // A file named .flac that holds other audio gives FLAC pieces, as its name
    // promises: lossless, whatever it holds.
    if (EncoderTool::seeksBeforeInput(input))
        audioCodec.clear();
    return failure;
}

void SplitJob::Private::fileDone()
{
    inFile = false;
    if (io.fileEnded && failures.hasFile())
        io.fileEnded(failures.lastOutcome());
    doneSeconds += weights.value(index - 1);
    QTimer::singleShot(0, q, [this] { nextFile(); });
}

void SplitJob::Private::finishRun()
{
    if (!busy || finishing)
        return;
    finishing = true;
    joinCut();
    trap->at(182, [&] { pointer->setBusy(false); });
    trap->at(180, [&] { bar->setValue(0); });
    trap->at(184, [&] { bar->setText(QStringLiteral("Progress Bar")); });

    if (cancelled && inFile)
        failures.stopHere();
    inFile = false;
    result.piecesWritten = piecesWritten;
    result.piecesPlanned = failures.piecesPlanned();
    result.piecesFailed = failures.piecesFailed();
    result.filesFailed = failures.filesFailed();
    result.files = failures.outcomes();
    result.fileChecks = checks;
    // A check without a file is a line of its own (partial files removed).
    for (const SplitResult::FileCheck &check : checks)
        result.checks << (check.input.isEmpty()
                              ? check.verdict
                              : oneLine(check.input) + QStringLiteral(": ") + check.verdict);
    if (cancelled) {
        result.outcome = SplitResult::Outcome::Cancelled;
        result.summary = QStringLiteral("Stopped: ") + QString::number(piecesWritten) +
                         (piecesWritten == 1 ? QStringLiteral(" piece was written.")
                                             : QStringLiteral(" pieces were written."));
    } else {
        const bool leftOut = io.filesLeftOut > 0;
        result.outcome = failures.isEmpty() && !leftOut ? SplitResult::Outcome::Done
                                                        : SplitResult::Outcome::Failed;
        result.summary = failures.isEmpty() ? QStringLiteral("Done.") : failures.summary(count);
        // Files the folders' scan could not take are files not split.
        if (leftOut)
            result.summary = leftOutLine(io.filesLeftOut) +
                             (failures.isEmpty() ? QString() : u'\n' + result.summary);
        result.summaryRealNames = failures.isEmpty()
                                      ? result.summary
                                      : failures.summary(count, SplitFailures::Names::Real);
        if (leftOut)
            result.summaryRealNames =
                leftOutLine(io.filesLeftOut) +
                (failures.isEmpty() ? QString() : u'\n' + result.summaryRealNames);
        if (io.showClosingMessage)
            trap->at(198, [&] { messages->information(result.summary); });
    }
    busy = false;
    finishing = false;
    Q_EMIT q->finished(result);
}

} // namespace tessaline
