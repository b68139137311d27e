// tessaline-split: the splitting engine without a window, for servers,
// containers and shells. QtCore only: it never needs a display.

#include "engine/duration_probe.h"
#include "engine/input_list.h"
#include "engine/message_sink.h"
#include "engine/progress_sink.h"
#include "engine/split_job.h"
#include "engine/split_timing.h"
#include "filelist/folder_scan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

void writeErr(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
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
            writeErr(QStringLiteral("\r\033[K"));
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
        writeErr(QStringLiteral("\r\033[K") + fitToColumns(line, columns));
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
QStringList collectInputs(const QStringList &arguments, MessageSink &messages)
{
    QStringList files;
    for (const QString &argument : arguments) {
        if (IsDirectory(argument))
            files << flacFilesInFolder(argument, messages);
        else
            files << argument;
    }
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
    // piece is removed; a closed pipe on stderr only makes writes fail.
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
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
                       "MD5), 2 nothing could start, 130 stopped by a signal."));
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
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Files to split; a folder adds its FLAC files "
                                                "and those of its sub-folders."),
                                 QStringLiteral("FILE..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        writeErr(parser.errorText() + QStringLiteral("\n\n") + parser.helpText());
        return ExitNotStarted;
    }
    if (parser.isSet(QStringLiteral("help"))) {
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

    StderrProgress progress;
    StderrMessages messages(progress);
    PathListInput files(collectInputs(parser.positionalArguments(), messages));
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
            std::fputs(text.toUtf8().constData(), stdout);
            exitCode = result.outcome == SplitResult::Outcome::Done ? ExitDone : ExitFailed;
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
