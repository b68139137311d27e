/*
 * Finds the ffmpeg program, builds the arguments for one piece, and runs ffmpeg to its end while
 * the event loop and a progress bar keep moving. runAndWait is the only path that runs a process:
 * it polls in passes of at most 100 ms and feeds each pass's stderr to collectErrors. stop() can
 * kill that process through m_process, which points at runAndWait's local QProcess only while its
 * loop runs. lastErrorLine later reads the lines that collectErrors kept.
 */
#include "engine/encoder_tool.h"

#include "engine/progress_sink.h"
#include "engine/split_timing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace tessaline {

namespace {

// Only the newest twenty stderr lines survive a run; older ones are dropped from the front.
constexpr int KeptErrorLines = 20;
// Exit code reported for a crashed run, which includes a run killed by stop().
constexpr int CrashedCode = 255;
const char *const InstallHint = "Install it (for example: sudo apt-get install ffmpeg)";

// A relative path is resolved against the current directory; an absolute one is returned as
// written, not cleaned.
QString absolute(const QString &path)
{
    const QFileInfo info(path);
    return info.isAbsolute() ? path : info.absoluteFilePath();
}

} // namespace

// With TESSALINE_FFMPEG unset or empty, ffmpeg is looked up on PATH. A value with a slash is taken
// as a path and must be an executable file, and a bare name is looked up on PATH. The message goes
// to problem only when nothing is found and problem is non-null, and the return is then empty.
QString EncoderTool::findTool(QString *problem)
{
    const QString named = qEnvironmentVariable("TESSALINE_FFMPEG");
    QString found;
    if (named.isEmpty()) {
        found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (found.isEmpty() && problem)
            *problem = QStringLiteral("The ffmpeg program was not found on the PATH, so no "
                                      "file can be split. ") +
                       QLatin1String(InstallHint) +
                       QStringLiteral(" or set TESSALINE_FFMPEG to the ffmpeg program.");
        return found;
    }
    if (named.contains(u'/')) {
        const QFileInfo info(named);
        if (info.isFile() && info.isExecutable())
            found = info.absoluteFilePath();
    } else {
        found = QStandardPaths::findExecutable(named);
    }
    if (found.isEmpty() && problem)
        *problem = QStringLiteral("The ffmpeg program named by TESSALINE_FFMPEG (") + named +
                   QStringLiteral(") does not exist or cannot be run, so no file can be split. ") +
                   QLatin1String(InstallHint) + QStringLiteral(" or correct TESSALINE_FFMPEG.");
    return found;
}

bool EncoderTool::seeksBeforeInput(const QString &inputPath)
{
    // True when the extension is flac in any case, and only when the file name also contains a
    // dot.
    return ExtensionPart(FileNamePart(inputPath)).compare(u"flac", Qt::CaseInsensitive) == 0 &&
           FileNamePart(inputPath).contains(u'.');
}

QStringList EncoderTool::pieceArguments(const QString &inputPath, const QString &length,
                                        const QString &start, const QString &outputPath,
                                        bool copyPicture)
{
    const QString in = absolute(inputPath);
    const QString out = absolute(outputPath);
    // Other inputs give -t and -ss after -i, as output options, so ffmpeg reads from the start and
    // drops what comes before start. copyPicture has no effect on this path.
    if (!seeksBeforeInput(inputPath))
        return {QStringLiteral("-i"),
                in,
                QStringLiteral("-t"),
                length,
                QStringLiteral("-ss"),
                start,
                out};
    // FLAC inputs seek with -ss before -i. With copyPicture the video stream is copied unchanged.
    QStringList arguments{QStringLiteral("-ss"), start, QStringLiteral("-i"), in,
                          QStringLiteral("-t"),  length};
    if (copyPicture)
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
    arguments << out;
    return arguments;
}

int EncoderTool::creepingValue(int waited, int value, int fileCount)
{
    // A step is a tenth of one file's share, and the limit is one step short of the next share.
    // For 4 files at value 25, step rounds 2.5 half-even to 2 and the limit is 48, so 3 passes
    // give 31 and 12 passes give 49, held at 48. A fileCount of zero or less counts as one.
    const int count = fileCount > 0 ? fileCount : 1;
    const qint64 step = RoundHalfEven(100.0 / count / 10);
    const qint64 limit = RoundHalfEven(100.0 / count + value - step);
    const double estimate = double(waited) * double(step) + value;
    return int(estimate >= double(limit) ? limit : RoundHalfEven(estimate));
}

EncoderTool::EncoderTool(QObject *parent) : QObject(parent) {}

EncoderTool::~EncoderTool()
{
    stop();
}

int EncoderTool::runAndWait(const QString &program, const QStringList &arguments, ProgressSink *bar,
                            const QString &barText, int barValue, int fileCount)
{
    // These are reset on each run, so stopped(), errorLines() and the line buffer speak only of
    // this run.
    m_stopped = false;
    m_partialLine.clear();
    m_errorLines.clear();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A tool that asks a question must find no one to answer, not wait for ever.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // The tool dies with us, so that no piece goes on being written by an orphan.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start();
    // This blocks until the process has started or failed. The QProcess error is added to
    // StartFailed, so callers can tell the causes apart, and errorString becomes the only error
    // line.
    if (!process.waitForStarted(-1)) {
        m_errorLines << process.errorString();
        return StartFailed + int(process.error());
    }
    // Lets stop(), reached from the processEvents calls below, kill this process; it is cleared
    // before the local QProcess goes away.
    m_process = &process;

    int n = 0;
    for (;;) {
        // Each pass waits at most 100 ms, so n counts roughly tenths of a second.
        const bool ended = process.waitForFinished(100) || process.state() == QProcess::NotRunning;
        collectErrors(process.readAllStandardError(), false);
        QCoreApplication::processEvents();
        if (bar && !m_stopped) {
            ++n;
            // The wait text starts at pass 50, about 5 s in, and its counter starts at 0. The
            // value is set at pass 50 and every 150 passes after it; waited 0 gives barValue
            // itself unless that already reaches the limit.
            if (n > 49) {
                QString text = barText;
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                bar->setText(text + QStringLiteral("Please wait.. ") + QString::number(n - 50));
                if ((n - 50) % 150 == 0)
                    bar->setValue(creepingValue((n - 50) / 150, barValue, fileCount));
                QCoreApplication::processEvents();
            }
        }
        if (ended || m_stopped)
            break;
    }
    // stop() has already sent the kill, but the loop can exit before the process ends; waiting
    // here makes the exit status and stderr final.
    if (m_stopped && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    m_process = nullptr;
    // The flush keeps a last line that has no terminator.
    collectErrors(process.readAllStandardError(), true);
    if (bar)
        bar->setText(barText.isEmpty() ? QStringLiteral("Progress Bar") : barText);

    // A kill from stop() also ends as a crash, so only a crash nobody asked for gets its own error
    // line.
    if (process.exitStatus() == QProcess::CrashExit) {
        if (!m_stopped)
            m_errorLines << QStringLiteral("ffmpeg stopped unexpectedly");
        return CrashedCode;
    }
    return process.exitCode();
}

void EncoderTool::stop()
{
    if (!m_process)
        return;
    m_stopped = true;
    m_process->kill();
}

QString EncoderTool::lastErrorLine() const
{
    // After the line that says what went wrong, ffmpeg often adds lines that
    // do not ("Conversion failed!", its status and stream map): skip them.
    static const QRegularExpression trailer(
        QStringLiteral("^(Conversion failed!|Last message repeated \\d+ times?|size=.*|"
                       "video:\\d+kB .*|Stream mapping:|Stream #.*|Press \\[q\\].*|.*--)$"));
    // Lines are checked newest first. When every kept line is a trailer, the newest one is
    // returned, and an empty list gives an empty string.
    for (qsizetype i = m_errorLines.size() - 1; i >= 0; --i)
        if (!trailer.match(m_errorLines.at(i)).hasMatch())
            return m_errorLines.at(i);
    return m_errorLines.isEmpty() ? QString() : m_errorLines.last();
}

void EncoderTool::collectErrors(const QByteArray &bytes, bool flush)
{
    // ffmpeg redraws its status line with "\r"; both end a line here.
    m_partialLine += bytes;
    // Both \r and \n end a line, so \r\n yields an empty line, which trimming drops. Bytes after
    // the last terminator wait in m_partialLine for the next call.
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_partialLine.size(); ++i) {
        const char c = m_partialLine.at(i);
        if (c != '\n' && c != '\r')
            continue;
        const QString line = QString::fromUtf8(m_partialLine.mid(start, i - start)).trimmed();
        if (!line.isEmpty())
            m_errorLines << line;
        start = i + 1;
    }
    m_partialLine.remove(0, start);
    if (flush) {
        const QString line = QString::fromUtf8(m_partialLine).trimmed();
        if (!line.isEmpty())
            m_errorLines << line;
        m_partialLine.clear();
    }
    while (m_errorLines.size() > KeptErrorLines)
        m_errorLines.removeFirst();
}

} // namespace tessaline
