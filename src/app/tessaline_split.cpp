// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split: the splitting engine without a window, for servers,
// containers and shells. QtCore, and Qt Gui's drawing for --plot: it never
// needs a display.

#include "core/files/display_text.h"
#include "core/files/file_ops.h"
#include "core/list/folder_scan.h"
#include "core/run/cut_options.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/services/message_sink.h"
#include "core/services/progress_sink.h"
#include "core/timing/split_timing.h"
#include "core/tools/duration_probe.h"
#include "render/plot_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

using namespace tessaline;

namespace {

enum ExitCode { ExitDone = 0, ExitFailed = 1, ExitNotStarted = 2, ExitStopped = 130 };

volatile std::sig_atomic_t g_stopSignal = 0;
int g_stopPipe[2] = {-1, -1};

// Only sets a flag and wakes the event loop through a pipe: the run stops
// from there, at once.
extern "C" void onStopSignal(int signal)
{
    g_stopSignal = signal;
    if (g_stopPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    }
}

// For the progress line's own terminal commands only.
void writeRawErr(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Names and tool messages may hold control characters: a file called
// "x\e]0;...\a\e[2J.flac" must not retitle or clear the user's terminal.
void writeErr(const QString &text)
{
    writeRawErr(escapedControls(text));
}

// False when the text did not reach its reader (a full device, a closed pipe).
bool writeOut(const QString &text)
{
    std::fputs(escapedControls(text).toUtf8().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The line as the terminal shows it: control characters (a name may hold a
// line break) as "?", cut where it would reach `columns` (0: no limit), wide
// letters counted twice, so that the redrawn line never wraps.
QString fitToColumns(const QString &line, int columns)
{
    QString fitted;
    int used = 0;
    for (const char32_t c : line.toUcs4()) {
        int width = ::wcwidth(wchar_t(c));
        char32_t shown = c;
        if (width < 0) {
            shown = U'?';
            width = 1;
        }
        if (columns > 0 && used + width > columns)
            break;
        used += width;
        fitted += QString::fromUcs4(&shown, 1);
    }
    return fitted;
}

// Progress on stderr: one line redrawn in place on a terminal, plain lines
// (without the wait counter's every tick) otherwise.
class StderrProgress : public ProgressSink
{
public:
    StderrProgress() : m_terminal(::isatty(STDERR_FILENO) == 1) {}

    int value() const override { return m_value; }
    void setValue(int value) override
    {
        m_value = value;
        if (m_terminal)
            show();
    }
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        const bool changed = text != m_text;
        // A new file's text: the last file's piece no longer applies.
        if (withoutWait(text) != withoutWait(m_text))
            m_piece.clear();
        m_text = text;
        if (changed)
            show();
    }

    // On a terminal the line names the piece being made, so that something
    // moves while one long file is cut into many short pieces.
    void setPiece(qint64 number, qint64 count)
    {
        m_piece = QStringLiteral(" (piece ") + QString::number(number) +
                  (count > 0 ? QStringLiteral(" of ") + QString::number(count) : QString());
        if (m_terminal)
            show();
    }

    // How many seconds of audio the run makes per second of its own.
    void setSpeed(double timesRealTime)
    {
        m_speed = timesRealTime > 0
                      ? QStringLiteral(", ") +
                            QString::number(timesRealTime, 'f', timesRealTime < 10 ? 1 : 0) +
                            QStringLiteral("x real time")
                      : QString();
    }

    // Ends a redrawn line before other output starts.
    void closeLine()
    {
        if (m_open)
            writeRawErr(QStringLiteral("\r\033[K"));
        m_open = false;
    }

private:
    static QString withoutWait(const QString &text)
    {
        const qsizetype wait = text.indexOf(QLatin1String("Please wait.. "));
        if (wait < 0)
            return text;
        QString base = text.left(wait);
        if (base.endsWith(QLatin1String(", ")))
            base.chop(2);
        return base;
    }

    void show()
    {
        // "Progress Bar" is the idle bar's text: nothing to show.
        const bool idle = m_text == QLatin1String("Progress Bar");
        const int percent = qBound(0, m_value, 100);
        if (!m_terminal) {
            const qsizetype wait = m_text.indexOf(QLatin1String("Please wait.. "));
            const bool tick = wait >= 0 && m_text.mid(wait + 14).toInt() % 50 != 0;
            if (!idle && !tick && m_text != m_lastPlain) {
                writeErr(QString::number(percent) + QStringLiteral("% ") + m_text + u'\n');
                m_lastPlain = m_text;
            }
            return;
        }
        if (idle) {
            closeLine();
            return;
        }
        constexpr int Width = 24;
        const int filled = percent * Width / 100;
        QString line = u'[' + QString(filled, u'#') + QString(Width - filled, u'.') +
                       QStringLiteral("] ") + QString::number(percent).rightJustified(3) +
                       QStringLiteral("% ") + m_text +
                       (m_piece.isEmpty() ? QString() : m_piece + m_speed + u')');
        struct winsize size = {};
        const int columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 0;
        writeRawErr(QStringLiteral("\r\033[K") + fitToColumns(line, columns));
        m_open = true;
    }

    bool m_terminal;
    bool m_open = false;
    int m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
    QString m_lastPlain;
    QString m_piece;
    QString m_speed;
};

class StderrMessages : public MessageSink
{
public:
    explicit StderrMessages(StderrProgress &progress) : m_progress(progress) {}
    void information(const QString &text) override
    {
        m_progress.closeLine();
        writeErr(text + u'\n');
    }
    void errorReport(const QString &text) override
    {
        m_progress.closeLine();
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        writeErr(QStringLiteral("Application Error: ") + plain + u'\n');
    }

private:
    StderrProgress &m_progress;
};

// The files to split, in the order given. A folder gives its FLAC files and
// those of its sub-folders, in the order "Add All FLAC File(s) In Folder" adds
// them; anything else is taken as given, so that the run reports what it cannot read.
// What the scans left out is said once, as the window's add command does.
QStringList collectInputs(const QStringList &arguments, MessageSink &messages, int *leftOut)
{
    QStringList files;
    ScanOmissions omissions;
    for (const QString &argument : arguments) {
        if (isDirectory(argument))
            files << flacFilesInFolder(argument, messages, &omissions);
        else
            files << argument;
    }
    if (!omissions.isEmpty())
        messages.information(omissionsMessage(omissions));
    *leftOut = int(omissions.files);
    return files;
}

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

// JSON escapes every control character itself.
bool writeJson(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The files and options, checked against each other before anything is
// written, and the dry run. Each refusal is one line on stderr. Returns the exit
// status when the run ends here, -1 when it goes on.
int checkCutInputs(const QStringList &inputs, const SplitInterval &interval, const CutOptions &cut,
                   const QString &folder)
{
    if (inputs.isEmpty()) {
        writeErr(QStringLiteral("tessaline-split: No files added. Name the files or folders to "
                                "split.\n"));
        return ExitNotStarted;
    }
    if (cut.flacOnly()) {
        const QString other = firstNonFlac(inputs);
        if (!other.isEmpty()) {
            writeErr(QStringLiteral("tessaline-split: ") + other +
                     QStringLiteral(" is not a FLAC file; --parts, --min-last, --snap, --name, "
                                    "--number, --dry-run and --json apply to FLAC files only.\n"));
            return ExitNotStarted;
        }
    }
    if (!cut.plotPath.isEmpty() && inputs.size() != 1) {
        writeErr(QStringLiteral("tessaline-split: --plot draws one file; give one FLAC file.\n"));
        return ExitNotStarted;
    }
    // A dry run writes nothing, so its folder need not exist yet.
    if (cut.dryRun) {
        const int status = printPlans(inputs, interval.seconds(), cut, folder);
        if (status != 0 || cut.plotPath.isEmpty())
            return status == 0 ? ExitDone : ExitFailed;
        const QString error = writePlotFile(inputs.first(), interval.seconds(), cut.flac, folder,
                                            cut.plotPath, cut.plotSize);
        if (!error.isEmpty())
            writeErr(QStringLiteral("tessaline-split: ") + error + u'\n');
        return error.isEmpty() ? ExitDone : ExitFailed;
    }
    if (!isDirectory(folder)) {
        writeErr(QStringLiteral("tessaline-split: ") + folder +
                 QStringLiteral(": Folder does not exist. Please select another folder.\n"));
        return ExitNotStarted;
    }
    // Names that collide in any file stop the whole run, before its first piece.
    if (!cut.flac.namePattern.isEmpty()) {
        for (const QString &input : inputs) {
            if (!QFileInfo::exists(input))
                continue;
            FlacCutRequest request;
            request.inputPath = input;
            request.intervalSeconds = interval.seconds();
            request.options = cut.flac;
            request.options.outputFolder = folder;
            // Names before any snapping: the scan for pauses would run twice.
            request.options.snapSeconds = 0;
            const FlacCutPlan plan = planFlacCut(request, nullptr);
            if (plan.failure.kind == FailureKind::Naming) {
                writeErr(QStringLiteral("tessaline-split: ") + input + QStringLiteral(": ") +
                         plan.failure.text + QStringLiteral("; nothing was written.\n"));
                return ExitNotStarted;
            }
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaline-split"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINE_VERSION));
    ensureUtf8Locale();
    catchStopSignals();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cuts audio files into pieces of equal length. FLAC files are cut in the "
                       "program, exactly, with every tag and picture in every piece, and their "
                       "audio is checked against the MD5 in their header; other audio goes to "
                       "ffmpeg.\nPieces are named after their file: Album.flac gives "
                       "Album-0001.flac, Album-0002.flac, ... A file already in the output "
                       "folder is never replaced.\n\nExit status: 0 every piece written, 1 "
                       "some pieces or files failed (or a file's audio does not match its "
                       "MD5, or this report could not be written), 2 nothing could start, 130 "
                       "stopped by a signal."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("every"),
                      QStringLiteral("Length of each piece: minutes:seconds (\"5:00\", \"0:05\"), "
                                     "hours:minutes:seconds (\"1:30:00\") or seconds (\"90\"). "
                                     "Default 5:00."),
                      QStringLiteral("TIME"), QStringLiteral("5:00")});
    parser.addOption({QStringLiteral("compression"),
                      QStringLiteral("FLAC compression level of the pieces, 0 (fastest) to 8 "
                                     "(smallest). Default 5."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("out"),
                      QStringLiteral("Folder for the pieces. Default the current folder."),
                      QStringLiteral("DIR")});
    addCutOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Files to split; a folder adds its FLAC files "
                                                "and those of its sub-folders."),
                                 QStringLiteral("FILE..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        writeErr(parser.errorText() + QStringLiteral("\n\n") + parser.helpText());
        return ExitNotStarted;
    }
    // --help-all would add Qt's own options: a program without a window has none.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return ExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tessaline-split %s\n", TESSALINE_VERSION);
        return ExitDone;
    }

    const QString every = parser.value(QStringLiteral("every"));
    const std::optional<SplitInterval> interval = SplitInterval::parse(every);
    if (!interval) {
        writeErr(QStringLiteral("tessaline-split: the time \"") + every +
                 QStringLiteral("\" cannot be used: give minutes:seconds (5:00), "
                                "hours:minutes:seconds (1:30:00) or seconds (90), above zero.\n"));
        return ExitNotStarted;
    }
    bool levelOk = false;
    const int level = parser.value(QStringLiteral("compression")).toInt(&levelOk);
    if (!levelOk || level < 0 || level > 8) {
        writeErr(QStringLiteral("tessaline-split: the compression level \"") +
                 parser.value(QStringLiteral("compression")) +
                 QStringLiteral("\" cannot be used: give a number from 0 to 8.\n"));
        return ExitNotStarted;
    }
    const QString folder = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                               : QDir::currentPath();
    CutOptions cut = readCutOptions(parser);
    if (cut.error.isEmpty())
        cut.error = snapProblem(cut, interval->seconds());
    if (!cut.error.isEmpty()) {
        writeErr(QStringLiteral("tessaline-split: ") + cut.error + QStringLiteral(".\n"));
        return ExitNotStarted;
    }

    StderrProgress progress;
    StderrMessages messages(progress);
    int leftOut = 0;
    const QStringList inputs = collectInputs(parser.positionalArguments(), messages, &leftOut);
    if (const int refused = checkCutInputs(inputs, *interval, cut, folder); refused >= 0)
        return refused;
    PathListInput files(inputs);
    SplitJobIo io;
    io.files = &files;
    io.interval = [interval] { return *interval; };
    io.outputFolder = [folder] { return folder; };
    io.pieceStarted = [&progress](qint64 number, qint64 count) {
        progress.setPiece(number, count);
    };
    io.progress = &progress;
    io.messages = &messages;
    io.showClosingMessage = false;
    io.compressionLevel = level;
    io.workers = cut.workers;
    io.copyFrames = [copy = cut.copyFrames] { return copy; };
    io.computeMd5 = cut.computeMd5;
    io.flacOptions = cut.flac;
    io.filesLeftOut = leftOut;
    if (cut.json)
        io.pieceFinished = [](const QString &input, qint64 number, const QString &path,
                              const QString &reason) {
            writeJson(pieceJson(input, number, path, reason));
        };
    SplitJob job(io);

    QElapsedTimer clock;
    clock.start();
    QObject::connect(&job, &SplitJob::progressChanged, &app,
                     [&progress, &clock](double, double audioSeconds) {
                         const double wall = clock.elapsed() / 1000.0;
                         progress.setSpeed(wall > 0.5 ? audioSeconds / wall : 0);
                     });
    int exitCode = ExitNotStarted;
    QObject::connect(&job, &SplitJob::finished, &app, [&](const SplitResult &result) {
        progress.closeLine();
        switch (result.outcome) {
        case SplitResult::Outcome::Done:
        case SplitResult::Outcome::Failed: {
            QString text = result.summary + u'\n';
            for (const QString &check : result.checks)
                text += check + u'\n';
            const bool written = cut.json ? writeJson(summaryJson(result)) : writeOut(text);
            exitCode =
                result.outcome == SplitResult::Outcome::Done && written ? ExitDone : ExitFailed;
            break;
        }
        case SplitResult::Outcome::Cancelled:
            writeErr(result.summary + u'\n');
            exitCode = ExitStopped;
            break;
        case SplitResult::Outcome::Ignored:
        case SplitResult::Outcome::NotStarted:
            exitCode = ExitNotStarted;
            break;
        }
        QCoreApplication::exit(exitCode);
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
    if (g_stopSignal)
        return ExitStopped;

    job.start();
    if (!job.isBusy())
        return exitCode;
    return app.exec();
}
