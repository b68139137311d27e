// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/encoder_tool.h"

#include "core/services/progress_sink.h"
#include "core/timing/split_timing.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>

namespace tessaline {

namespace {

// lastErrorLine sees only the 20 newest stderr lines; 255 is the code a crash exit reports.
constexpr int KeptErrorLines = 20;
constexpr int CrashedCode = 255;
const char *const InstallHint = "Install it (for example: sudo apt-get install ffmpeg)";

// A relative path is resolved against the working directory; an absolute one starts with "/", so
// ffmpeg cannot take it for an option.
QString absolute(const QString &path)
{
    const QFileInfo info(path);
    return info.isAbsolute() ? path : info.absoluteFilePath();
}

} // namespace

Result<QString> EncoderTool::findTool()
{
    // Unset or empty, PATH decides; a value with "/" must be an executable file, while a bare name
    // is looked up on PATH.
    const QString named = qEnvironmentVariable("TESSALINE_FFMPEG");
    if (named.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (!found.isEmpty())
            return found;
        return Failure(FailureKind::Missing,
                       QStringLiteral("The ffmpeg program was not found on the PATH. It cuts "
                                      "the audio that is not FLAC (FLAC files need none), so no "
                                      "file can be split. ") +
                           QLatin1String(InstallHint) +
                           QStringLiteral(" or set TESSALINE_FFMPEG to the ffmpeg program."));
    }
    QString found;
    if (named.contains(u'/')) {
        const QFileInfo info(named);
        if (info.isFile() && info.isExecutable())
            found = info.absoluteFilePath();
    } else {
        found = QStandardPaths::findExecutable(named);
    }
    if (!found.isEmpty())
        return found;
    return Failure(FailureKind::Missing,
                   QStringLiteral("The ffmpeg program named by TESSALINE_FFMPEG (") + named +
                       QStringLiteral(") does not exist or cannot be run, so no file can be "
                                      "split. ") +
                       QLatin1String(InstallHint) +
                       QStringLiteral(" or correct TESSALINE_FFMPEG."));
}

bool EncoderTool::seeksBeforeInput(const QString &inputPath)
{
    // The dot is required because extensionPart gives the whole name when there is none, so a file
    // named just "flac" would otherwise pass.
    return extensionPart(fileNamePart(inputPath)).compare(u"flac", Qt::CaseInsensitive) == 0 &&
           fileNamePart(inputPath).contains(u'.');
}

QStringList EncoderTool::pieceArguments(const QString &inputPath, const QString &length,
                                        const QString &start, const QString &outputPath,
                                        bool copyPicture, const QString &audioCodec)
{
    const QString in = absolute(inputPath);
    const QString out = absolute(outputPath);
    // The seek before the input is taken for FLAC inputs, or when a picture is copied alongside an
    // explicit audio codec.
    if (!seeksBeforeInput(inputPath) && !(copyPicture && !audioCodec.isEmpty())) {
        // Reading from the start and dropping what lies before the piece cuts
        // re-encoded audio to the sample and copied packets at their edges.
        QStringList arguments{QStringLiteral("-i"),  in,   QStringLiteral("-t"), length,
                              QStringLiteral("-ss"), start};
        if (!audioCodec.isEmpty())
            arguments << QStringLiteral("-c:a") << audioCodec << QStringLiteral("-vn");
        // Example: "talk.mp3" from 600 for 300 with codec "copy" gives -i <absolute talk.mp3> -t
        // 300 -ss 600 -c:a copy -vn <absolute output>.
        arguments << out;
        return arguments;
    }
    // A cover picture survives only a seek before the input (ffmpeg drops it
    // with everything before a seek on the output side); it is copied as it
    // is, never re-encoded. Re-encoded audio is still cut to the sample there.
    QStringList arguments{QStringLiteral("-ss"), start, QStringLiteral("-i"), in,
                          QStringLiteral("-t"),  length};
    if (!audioCodec.isEmpty())
        arguments << QStringLiteral("-c:a") << audioCodec;
    if (copyPicture)
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
    arguments << out;
    return arguments;
}

bool EncoderTool::isLossless(const QString &probedCodec)
{
    static const QStringList lossless{QStringLiteral("alac"), QStringLiteral("wavpack"),
                                      QStringLiteral("tta"), QStringLiteral("flac")};
    return probedCodec.startsWith(QLatin1String("pcm_")) || lossless.contains(probedCodec);
}

Result<QString> EncoderTool::codecForPieces(const QString &probedCodec)
{
    // A lossless codec is encoded again with itself, which cuts to the sample without changing the
    // audio.
    if (isLossless(probedCodec))
        return probedCodec;
    // Lossless codecs that ffmpeg reads but cannot write: copying their
    // packets would not cut them where asked, encoding them would change them.
    static const QStringList readOnly{QStringLiteral("ape"),     QStringLiteral("wmalossless"),
                                      QStringLiteral("shorten"), QStringLiteral("tak"),
                                      QStringLiteral("mlp"),     QStringLiteral("truehd")};
    if (probedCodec.isEmpty() || readOnly.contains(probedCodec))
        return Failure(FailureKind::Refused,
                       QStringLiteral("its codec (") +
                           (probedCodec.isEmpty() ? QStringLiteral("unknown") : probedCodec) +
                           QStringLiteral(") cannot be written again without loss"));
    // Lossy audio (MP3, AAC, Vorbis, Opus, ...) keeps its packets: encoding it
    // again would lose quality a second time.
    return QStringLiteral("copy");
}

int EncoderTool::creepingValue(int waited, int value, int fileCount)
{
    const int count = fileCount > 0 ? fileCount : 1;
    // Example: 1 file from 0 gives step 10 and limit 90, so waited 3 shows 30 and waited 9 or more
    // shows 90; 4 files give step round(2.5) = 2 and limit value + 23. A count of 0 or less counts
    // as 1.
    const qint64 step = roundHalfEven(100.0 / count / 10);
    const qint64 limit = roundHalfEven(100.0 / count + value - step);
    const double estimate = double(waited) * double(step) + value;
    return int(estimate >= double(limit) ? limit : roundHalfEven(estimate));
}

EncoderTool::EncoderTool(QObject *parent) : QObject(parent) {}

EncoderTool::~EncoderTool()
{
    // Kills and reaps a running ffmpeg, so no piece is written after the tool is gone.
    stop();
}

void EncoderTool::start(const QString &program, const QStringList &arguments, ProgressSink *bar,
                        const QString &barText, int barValue, int fileCount)
{
    m_stopped = false;
    m_stalled = false;
    m_partialLine.clear();
    m_errorLines.clear();
    m_bar = bar;
    m_barText = barText;
    m_barValue = barValue;
    m_fileCount = fileCount;
    m_ticks = 0;

    QProcess *process = newProcess(program, arguments);
    prepareTimers();
    watch(process);
    // m_process is set and the signals connected before start(), so that end(), if a start failure
    // is signalled before start() returns, finds the process and clears it.
    m_process = process;
    m_ticker->start();
    m_watchdog->start();
    process->start();
}

QProcess *EncoderTool::newProcess(const QString &program, const QStringList &arguments)
{
    auto *process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    // A tool that asks a question must find no one to answer, not wait for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    // ffmpeg writes its pieces to files; only stderr, with its progress and errors, is read.
    process->setStandardOutputFile(QProcess::nullDevice());
    // The tool dies with us, so that no piece goes on being written by an orphan.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

void EncoderTool::prepareTimers()
{
    if (!m_watchdog) {
        m_watchdog = new QTimer(this);
        // Single-shot and restarted on each stderr chunk, so it fires only after m_stallSeconds of
        // silence; m_stalled is set before the kill so the crash handler adds no second reason.
        m_watchdog->setSingleShot(true);
        connect(m_watchdog, &QTimer::timeout, this, [this] {
            if (!m_process || m_stopped)
                return;
            m_stalled = true;
            m_errorLines << QStringLiteral("ffmpeg made no progress for %1 s and was stopped")
                                .arg(m_stallSeconds);
            m_process->kill();
        });
    }
    m_watchdog->setInterval(m_stallSeconds * 1000);
    if (!m_ticker) {
        m_ticker = new QTimer(this);
        m_ticker->setInterval(100);
        connect(m_ticker, &QTimer::timeout, this, &EncoderTool::tick);
    }
}

void EncoderTool::watch(QProcess *process)
{
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        // Any output counts as progress and restarts the stall watchdog.
        m_watchdog->start();
        collectErrors(process->readAllStandardError(), false);
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus) {
        collectErrors(process->readAllStandardError(), true);
        if (process->exitStatus() == QProcess::CrashExit) {
            if (!m_stopped && !m_stalled)
                m_errorLines << QStringLiteral("ffmpeg stopped unexpectedly");
            // exitCode means nothing after a crash, so 255 is reported instead; a kill by stop or
            // the watchdog also lands here, its reason already recorded.
            code = CrashedCode;
        }
        end(code);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failure to start is handled here; a crash arrives through finished.
        // QProcess::FailedToStart is 0, so the code is StartFailed itself.
        if (error != QProcess::FailedToStart)
            return;
        m_errorLines << process->errorString();
        end(StartFailed + int(error));
    });
}

void EncoderTool::tick()
{
    // Nothing shows for the first 49 ticks of 100 ms; from tick 50 the text counts tenths of a
    // second since then, and every 150 ticks the bar creeps one step: ticks 50, 200 and 350 give
    // waited 0, 1 and 2.
    if (!m_bar || m_stopped || ++m_ticks <= 49)
        return;
    QString text = m_barText;
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    m_bar->setText(text + QStringLiteral("Please wait.. ") + QString::number(m_ticks - 50));
    if ((m_ticks - 50) % 150 == 0)
        m_bar->setValue(creepingValue((m_ticks - 50) / 150, m_barValue, m_fileCount));
}

void EncoderTool::end(int code)
{
    if (!m_process)
        return;
    m_ticker->stop();
    m_watchdog->stop();
    // Disconnecting keeps any later signal of this process from reaching end again; deleteLater
    // because end may run inside one of that process's own signals.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    if (m_bar)
        m_bar->setText(m_barText.isEmpty() ? QStringLiteral("Progress Bar") : m_barText);
    m_code = code;
    Q_EMIT finished(code);
}

int EncoderTool::runAndWait(const QString &program, const QStringList &arguments, ProgressSink *bar,
                            const QString &barText, int barValue, int fileCount)
{
    QEventLoop loop;
    connect(this, &EncoderTool::finished, &loop, &QEventLoop::quit);
    start(program, arguments, bar, barText, barValue, fileCount);
    // If end already ran during start(), m_process is null and the loop, which nothing would quit,
    // is skipped; the code returned is the one end stored.
    if (m_process)
        loop.exec();
    return m_code;
}

void EncoderTool::stop()
{
    if (!m_process)
        return;
    // Set before the kill so the crash handler records no unexpected stop and tick stops updating
    // the bar.
    m_stopped = true;
    m_process->kill();
    // The child is reaped here so that its half-written piece can be removed at once.
    m_process->waitForFinished(-1);
}

QString EncoderTool::lastErrorLine() const
{
    // After the line that says what went wrong, ffmpeg often adds lines that
    // do not ("Conversion failed!", its status and stream map): skip them.
    static const QRegularExpression trailer(
        QStringLiteral("^(Conversion failed!|Last message repeated \\d+ times?|size=.*|"
                       "video:\\d+kB .*|Stream mapping:|Stream #.*|Press \\[q\\].*|.*--)$"));
    // Walks back past trailer lines; when every kept line is a trailer the last one is returned,
    // and "" when there are none.
    for (qsizetype i = m_errorLines.size() - 1; i >= 0; --i)
        if (!trailer.match(m_errorLines.at(i)).hasMatch())
            return m_errorLines.at(i);
    return m_errorLines.isEmpty() ? QString() : m_errorLines.last();
}

void EncoderTool::collectErrors(const QByteArray &bytes, bool flush)
{
    // ffmpeg redraws its status line with "\r"; both end a line here.
    m_partialLine += bytes;
    qsizetype start = 0;
    // Lines are cut at the byte level, so a UTF-8 character split between chunks is decoded only
    // once its line is whole; "\r\n" yields an empty line, which is dropped.
    for (qsizetype i = 0; i < m_partialLine.size(); ++i) {
        const char c = m_partialLine.at(i);
        if (c != '\n' && c != '\r')
            continue;
        const QString line = QString::fromUtf8(m_partialLine.mid(start, i - start)).trimmed();
        if (!line.isEmpty())
            m_errorLines << line;
        start = i + 1;
    }
    // What follows the last break waits in m_partialLine for the next chunk or the flush.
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
