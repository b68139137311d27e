// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_run.h"

#include "app/split_cli/split_output.h"
#include "app/split_cli/split_progress.h"
#include "core/files/display_text.h"
#include "core/run/input_list.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tessaline::cli {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
std::atomic<bool> g_stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
int g_stopPipe[2] = {-1, -1};

// Only sets a flag and wakes the event loop through a pipe: the run stops
// from there, at once.
extern "C" void onStopSignal(int signal)
{
    g_stopSignal = signal;
    g_stopFlag.store(true);
    if (g_stopPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    }
}

// Where the run reports: the sinks and callbacks of SplitJobIo.
SplitJobIo runIo(const SplitSettings &settings, const InputList &files, ProgressPrinter &progress,
                 StderrMessages &messages)
{
    SplitJobIo io;
    io.files = &files;
    io.interval = [interval = settings.interval] { return interval; };
    io.outputFolder = [folder = settings.folder] { return folder; };
    io.messages = &messages;
    io.showClosingMessage = false;
    io.compressionLevel = settings.level;
    io.workers = settings.cut.workers;
    io.copyFrames = [copy = settings.cut.copyFrames] { return copy; };
    io.computeMd5 = settings.cut.computeMd5;
    io.flacOptions = settings.cut.flac;
    io.filesLeftOut = settings.filesLeftOut;
    io.stopRequested = &g_stopFlag;
    io.progressed = [&progress](const SplitProgress &now) { progress.progressed(now); };
    io.pieceStarted = [&progress](qint64 number, qint64 count) {
        progress.pieceStarted(number, count);
    };
    io.failed = [&progress, &messages](const QString &input, qint64 piece, const QString &reason) {
        progress.fileFailed(input);
        messages.error(
            oneLine(input) +
            (piece > 0 ? QStringLiteral(", piece ") + QString::number(piece) : QString()) +
            QStringLiteral(": ") + oneLine(reason));
    };
    io.fileEnded = [&progress](const SplitFileOutcome &outcome) { progress.fileEnded(outcome); };
    if (settings.cut.json)
        io.pieceFinished = [](const QString &input, qint64 number, const QString &path,
                              const QString &reason) {
            printJson(pieceJson(input, number, path, reason));
        };
    return io;
}

} // namespace

void catchStopSignals()
{
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_stopPipe[0] = g_stopPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    // A second signal ends the program at once, should a stop ever hang.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal closing stops the run like Ctrl+C, so that its half-made
    // piece is removed.
    sigaction(SIGHUP, &action, nullptr);
    // So does a reader that went away. Every later write to the closed pipe
    // raises the signal again: it must never take the default action, which
    // would end the program before it has cleaned up.
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
}

bool stopSignalCame()
{
    return g_stopSignal != 0;
}

const std::atomic<bool> *stopFlag()
{
    return &g_stopFlag;
}

SplitResult runSplit(const SplitSettings &settings)
{
    ProgressPrinter progress(progressStyle(settings.quiet));
    // The run's own messages are errors (no files, no folder, no ffmpeg):
    // shown under --quiet too.
    StderrMessages messages([&progress] { progress.closeLine(); }, false);
    PathListInput files(settings.inputs);
    SplitJob job(runIo(settings, files, progress, messages));

    SplitResult result;
    QObject::connect(&job, &SplitJob::finished, &job, [&](const SplitResult &ended) {
        result = ended;
        progress.finish(ended.outcome == SplitResult::Outcome::Cancelled);
        QCoreApplication::exit(0);
    });
    std::unique_ptr<QSocketNotifier> stopNotifier;
    if (g_stopPipe[0] >= 0) {
        stopNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
        QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, &job, [&job] {
            char drained[16];
            while (::read(g_stopPipe[0], drained, sizeof drained) > 0) {
            }
            job.cancel();
        });
    }
    if (g_stopSignal) {
        result.outcome = SplitResult::Outcome::Cancelled;
        return result;
    }
    job.start();
    if (job.isBusy())
        QCoreApplication::exec();
    return result;
}

} // namespace tessaline::cli
