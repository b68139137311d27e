// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of one file: made by ffmpeg one run at a time, or cut from a
// FLAC file by the cutter on worker threads.

#include "core/files/display_text.h"
#include "core/files/file_ops.h"
#include "core/files/partial_file.h"
#include "core/flac/cut/flac_cut_tee.h"
#include "core/run/cut_options.h"
#include "core/run/split_job_p.h"
#include "core/timing/split_timing.h"

#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tessaline {

// Hands the cutter's news, which comes from its threads, to the run's own.
class SplitJob::Private::CutNews : public FlacCutObserver
{
public:
    CutNews(SplitJob *job, SplitJob::Private *run) : m_job(job), m_run(run) {}

    void lengthCounted(quint64 samples, unsigned rate) override
    {
        if (rate > 0)
            post([run = m_run, seconds = double(samples) / rate] { run->setFileSeconds(seconds); });
    }
    void cutStarted(const FlacStreamInfo &info, qint64) override
    {
        post([run = m_run, rate = info.sampleRate] { run->cutRate = rate; });
    }
    void samplesDone(quint64 samples) override
    {
        post([run = m_run, samples] {
            if (run->cutRate > 0 && !run->cancelled)
                run->reportProgress(double(samples) / run->cutRate);
        });
    }
    void pieceStarted(qint64 number, qint64 expectedPieces) override
    {
        // A count from a header that claims too little is no count: a piece
        // past it is told without one.
        const qint64 count = expectedPieces >= number ? expectedPieces : 0;
        post([run = m_run, number, count] {
            if (run->io.pieceStarted && !run->cancelled)
                run->io.pieceStarted(number, count);
        });
    }

private:
    template <typename F> void post(F &&f)
    {
        QMetaObject::invokeMethod(m_job, std::forward<F>(f), Qt::QueuedConnection);
    }
    SplitJob *m_job;
    SplitJob::Private *m_run;
};

Failure SplitJob::Private::refusal(const QString &path) const
{
    for (const QString &key : pathKeys(path)) {
        if (inputKeys.contains(key))
            return Failure(FailureKind::Protected,
                           QStringLiteral("not written, it would replace the input file ") + path);
        // Files of one name from two folders would give the same piece names:
        // the second must not silently replace the first one's pieces.
        const auto earlier = madeFrom.constFind(key);
        if (earlier != madeFrom.constEnd() && *earlier != pathKeys(input).constLast())
            return Failure(FailureKind::Protected,
                           QStringLiteral("not written, it would replace the piece made from ") +
                               *earlier);
    }
    return Failure();
}

void SplitJob::Private::remember(const QString &piecePath, qint64 number)
{
    ++piecesWritten;
    failures.addWritten();
    mostPieces = qMax(mostPieces, number);
    for (const QString &key : pathKeys(piecePath))
        madeFrom.insert(key, pathKeys(input).constLast());
}

bool SplitJob::Private::removeOwnPiece(const QString &path)
{
    const QString self = pathKeys(input).constLast();
    const QStringList keys = pathKeys(path);
    if (keys.isEmpty() || madeFrom.value(keys.constLast()) != self)
        return false;
    for (const QString &key : keys)
        madeFrom.remove(key);
    QFile::remove(path);
    return true;
}

void SplitJob::Private::startToolPieces(qint64 intervalSeconds)
{
    interval = intervalSeconds;
    pieceCount = countPieces(interval, duration);
    failures.setPlanned(pieceCount);
    piece = 0;
    nextToolPiece();
}

void SplitJob::Private::nextToolPiece()
{
    if (cancelled) {
        finishRun();
        return;
    }
    const QString folder = announceToolPiece();
    // A stop that came from the news of this piece starts no tool.
    if (cancelled) {
        finishRun();
        return;
    }
    if (piece == 0) {
        if (const Failure problem = toolPiecesProblem(folder)) {
            failures.addFile(input, problem.text);
            fileDone();
            return;
        }
    }
    if (const Failure refused = toolPieceRefusal()) {
        failures.addPiece(input, piece + 1, refused.text, fileNamePart(finalPath));
        toolPieceEnded(EncoderTool::StartFailed - 1);
        return;
    }
    if (const Failure created = createToolPartial()) {
        failures.addPiece(input, piece + 1, created.text, fileNamePart(finalPath));
        toolPieceEnded(EncoderTool::StartFailed - 1);
        return;
    }
    encoder.setStallLimit(io.toolStallSeconds);
    barText = bar->text();
    barValue = bar->value();
    // Only what holds a picture asks for one: a piece without must never fail
    // for it. A file named .flac that is no FLAC stream goes to a FLAC piece,
    // and keeps any picture there is.
    pictureDropped = !audio.hasPicture && !EncoderTool::seeksBeforeInput(input);
    startTool(!pictureDropped);
}

QString SplitJob::Private::announceToolPiece()
{
    finalPath.clear();
    QString folder;
    trap->at(152, [&] {
        folder = io.outputFolder();
        finalPath = piecePath(folder, piece + 1);
        if (io.pieceStarted)
            io.pieceStarted(piece + 1, pieceCount);
    });
    return folder;
}

Failure SplitJob::Private::toolPiecesProblem(const QString &folder) const
{
    // None of a file's pieces may join the set of another file of its name,
    // nor land on a file already there (found before any audio is read).
    if (Failure clash = sameNameClash(folder))
        return clash;
    const QString self = pathKeys(input).constLast();
    QStringList paths;
    for (qint64 number = 1; number <= pieceCount; ++number) {
        const QString path = piecePath(folder, number);
        const QStringList keys = pathKeys(path);
        if (keys.isEmpty() || madeFrom.value(keys.constLast()) != self)
            paths << path;
    }
    return existingPiecesProblem(paths);
}

Failure SplitJob::Private::toolPieceRefusal()
{
    const Failure refused = refusal(finalPath);
    removeOwnPiece(finalPath);
    // A file already there was not written by this run: it is kept, and the
    // piece is not made for nothing.
    if (!refused && fileExists(finalPath))
        return Failure(FailureKind::Exists,
                       fileNamePart(finalPath) +
                           QStringLiteral(" already exists in the output folder; it was not "
                                          "replaced"));
    return refused;
}

Failure SplitJob::Private::createToolPartial()
{
    releaseToolPartial(true);
    QByteArray path;
    partialFd = createPartialFile(finalPath, &path, extensionPart(fileNamePart(finalPath)));
    if (partialFd < 0)
        return Failure(FailureKind::Writing,
                       QStringLiteral("could not create %1: %2")
                           .arg(fileNamePart(finalPath), systemErrorText(errno)));
    partialPath = QFile::decodeName(path);
    return Failure();
}

void SplitJob::Private::releaseToolPartial(bool remove)
{
    if (remove && !partialPath.isEmpty())
        QFile::remove(partialPath);
    if (partialFd >= 0)
        ::close(partialFd);
    partialFd = -1;
    partialPath.clear();
}

void SplitJob::Private::startTool(bool withPicture)
{
    // The partial file is there already, made and locked by this run: the
    // tool writes over it ("-y"), the lock staying with its file.
    encoder.start(tool,
                  QStringList{QStringLiteral("-y")} +
                      EncoderTool::pieceArguments(input, formatSeconds(interval),
                                                  formatSeconds(piece * interval), partialPath,
                                                  withPicture, audioCodec),
                  bar, barText, barValue, count);
}

void SplitJob::Private::toolPieceEnded(int code)
{
    // StartFailed - 1: the piece was refused before any run, already reported.
    const bool refused = code == EncoderTool::StartFailed - 1;
    if (!refused) {
        if (encoder.stopped() || cancelled) {
            releaseToolPartial(true);
            finishRun();
            return;
        }
        if (code != 0 && !pictureDropped && !encoder.stalled()) {
            // Some pictures cannot go into every container; the audio never
            // depends on them. The tool writes the same partial file again.
            pictureDropped = true;
            startTool(false);
            return;
        }
        QString error;
        bool nothingToWrite = false;
        if (code != 0) {
            // A failed run leaves nothing that could pass for a complete piece.
            releaseToolPartial(true);
            error = encoder.lastErrorLine();
            if (code < 0 && error.isEmpty())
                error = QStringLiteral("ffmpeg could not be started");
            if (error.isEmpty())
                error = QStringLiteral("ffmpeg ended with code ") + QString::number(code);
        } else {
            // ffmpeg ends with 0 after a full disk cut its piece short, and after
            // writing no audio at all: only a piece read back counts.
            error = pieceCheck(&nothingToWrite).text;
            if (!nothingToWrite && error.isEmpty())
                error = publishWithoutReplacing(partialPath, finalPath).text;
            releaseToolPartial(nothingToWrite || !error.isEmpty());
        }
        if (!error.isEmpty())
            failures.addPiece(input, piece + 1, error, fileNamePart(finalPath));
        else if (!nothingToWrite)
            remember(finalPath, piece + 1);
    }
    ++piece;
    reportProgress(double(piece * interval) / qMax(duration, 1e-9) * weights.value(index - 1));
    if (piece < pieceCount && !cancelled)
        QTimer::singleShot(0, q, [this] { nextToolPiece(); });
    else if (cancelled)
        finishRun();
    else
        fileDone();
}

void SplitJob::Private::startCut(qint64 intervalSeconds)
{
    FlacCutRequest request = cutRequest(intervalSeconds);
    const QString &folder = request.options.outputFolder;
    // The count the names are padded to, known before any piece is written.
    pieceCount = announcedPieceCount(input, intervalSeconds, request.options);
    request.piecePath = cutPiecePaths(folder, pieceCount);
    // None of a file's pieces may join the set of another file of its name.
    if (const Failure clash = sameNameClash(folder)) {
        failures.addFile(input, clash.text);
        fileDone();
        return;
    }
    protectOtherPieces(request);
    // Pieces already in the folder are found before any audio is read, also
    // those named from a cue sheet.
    QStringList paths;
    for (const QString &path : cuePiecePathsAhead(request))
        paths << path;
    if (paths.isEmpty() && request.options.namePattern.isEmpty())
        for (qint64 number = 1; number <= pieceCount; ++number)
            paths << request.piecePath(number);
    if (const Failure there = existingPiecesProblem(paths)) {
        failures.addFile(input, there.text);
        fileDone();
        return;
    }
    interval = intervalSeconds;
    cutRate = 0;
    stopCut = cancelled;
    runCut(request);
}

FlacCutRequest SplitJob::Private::cutRequest(qint64 intervalSeconds) const
{
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = intervalSeconds;
    request.compressionLevel = io.compressionLevel;
    request.workers = io.workers;
    request.copyFrames = io.copyFrames && io.copyFrames();
    request.computeMd5 = io.computeMd5;
    request.options = fileOptions();
    QString folder;
    trap->at(152, [&] { folder = io.outputFolder(); });
    request.options.outputFolder = folder;
    return request;
}

std::function<QString(qint64)> SplitJob::Private::cutPiecePaths(const QString &folder,
                                                                qint64 planned) const
{
    // Called on the cutter's threads: it holds copies, not the run's state.
    const QString named =
        fileNamePart(input).contains(u'.') ? input : input + u'.' + pieceExtension;
    return [folder, named, planned](qint64 number) {
        return normalizedPath(folder + u'/' +
                              fileNamePart(defaultPieceName(named, number, planned)));
    };
}

void SplitJob::Private::protectOtherPieces(FlacCutRequest &request)
{
    request.protectedPaths = inputKeys;
    // Pieces another file of the same name made in this run are refused as well.
    const QString self = pathKeys(input).constLast();
    for (auto it = madeFrom.constBegin(); it != madeFrom.constEnd(); ++it)
        if (*it != self)
            request.protectedPaths.insert(it.key());
    // The pieces this run made from the same file before are made again,
    // whatever named them (a cue sheet, a pattern).
    QStringList own;
    for (auto it = madeFrom.cbegin(); it != madeFrom.cend(); ++it)
        if (*it == self)
            own << it.key();
    for (const QString &path : std::as_const(own))
        removeOwnPiece(path);
}

void SplitJob::Private::runCut(const FlacCutRequest &request)
{
    cutThread = std::thread([this, request] {
        CutNews news(q, this);
        FlacCutTee observer(&news, [this, input = request.inputPath](
                                       qint64 number, const QString &path, const QString &reason) {
            QMetaObject::invokeMethod(
                q,
                [this, input, number, path, reason] {
                    if (io.pieceFinished)
                        io.pieceFinished(input, number, path, reason);
                },
                Qt::QueuedConnection);
        });
        const FlacCutResult cut = cutFlac(request, &observer, &stopCut);
        QMetaObject::invokeMethod(
            q, [this, cut] { cutEnded(cut); }, Qt::QueuedConnection);
    });
}

qint64 SplitJob::Private::plannedPieces(const FlacCutResult &cut) const
{
    const qint64 made = qint64(cut.pieces.size());
    if (cut.piecesPlanned > 0)
        return std::max(cut.piecesPlanned, made);
    // A cut that read its audio to the end made every piece there is.
    if (cut.check != FlacCutResult::Check::NotChecked)
        return made;
    // Pieces not of one length cannot be counted from the header.
    if (fileOptions().kind != FlacPlanKind::Equal)
        return made;
    // One that failed on the way can only go by what the header claims.
    const FlacStreamInfo &info = cut.info;
    const quint64 length = quint64(interval) * info.sampleRate;
    if (!info.valid || length == 0 || info.totalSamples == 0)
        return made;
    return std::max(qint64((info.totalSamples + length - 1) / length), made);
}

void SplitJob::Private::joinCut()
{
    if (cutThread.joinable())
        cutThread.join();
}

void SplitJob::Private::cutEnded(const FlacCutResult &cut)
{
    joinCut();
    takeCutPieces(cut);
    if (cut.stopped || cancelled) {
        finishRun();
        return;
    }
    failures.setPlanned(plannedPieces(cut));
    addCutFailure(cut);
    addCutChecks(cut);
    fileDone();
}

void SplitJob::Private::takeCutPieces(const FlacCutResult &cut)
{
    for (const FlacCutResult::Piece &made : cut.pieces) {
        if (!made.failure) {
            remember(made.path, made.number);
            continue;
        }
        // The cutter only knows the path is not to be written; say whose it is.
        QString reason = failureClause(made.failure);
        if (made.failure.kind == FailureKind::Protected) {
            if (const Failure other = refusal(made.path))
                reason = other.text;
        }
        failures.addPiece(input, made.number, reason, fileNamePart(made.path));
    }
}

void SplitJob::Private::addCutFailure(const FlacCutResult &cut)
{
    if (cut.fileFailure) {
        const QString why = failureClause(cut.fileFailure);
        if (cut.fileFailure.kind == FailureKind::Damaged && !cut.pieces.isEmpty())
            failures.addDamaged(input, why);
        else
            failures.addFile(input, why);
    } else if (cut.pieces.isEmpty()) {
        // Nothing to cut is no success either.
        failures.addFile(input, readFlacStreamInfo(input).totalSamples == 0
                                    ? QStringLiteral("its FLAC header gives 0 samples and it "
                                                     "holds no audio")
                                    : QStringLiteral("it holds no audio"));
    }
}

void SplitJob::Private::addCutChecks(const FlacCutResult &cut)
{
    if (!cut.headerNote.isEmpty())
        addCheck(cut.headerNote);
    if (!cut.junkNote.isEmpty())
        addCheck(cut.junkNote);
    switch (cut.check) {
    case FlacCutResult::Check::Verified:
        addCheck(QStringLiteral("verified, its audio matches the MD5 in its header"));
        break;
    case FlacCutResult::Check::NotSet:
        addCheck(QStringLiteral("not verified, its header carries no MD5"));
        break;
    case FlacCutResult::Check::Mismatch:
        failures.addDamaged(input, QStringLiteral("its audio does not match the MD5 in its "
                                                  "header: the file is damaged; the pieces "
                                                  "hold what it decodes to"));
        break;
    case FlacCutResult::Check::FramesOnly:
        addCheck(QStringLiteral("not verified, --no-md5 checks the frames' CRCs only"));
        break;
    case FlacCutResult::Check::NotChecked:
        break;
    }
    // After the audio's damage, which names the file's outcome first.
    if (!cut.metadataDamage.isEmpty())
        failures.addMetadataDamage(input, cut.metadataDamage);
    if (io.copyFrames && io.copyFrames() && !io.computeMd5 && cut.piecesWritten() > 0)
        addCheck(QStringLiteral("its pieces were copied without an MD5 of their audio "
                                "(--no-md5); their headers leave it unset"));
}

} // namespace tessaline
