// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

namespace tessaline {

class ProgressSink;

// The installed ffmpeg: where it is, the arguments of one piece, and one run
// of it awaited while the window stays live.
class EncoderTool : public QObject
{
    Q_OBJECT
public:
    // Returned by runAndWait when the tool could not be started at all.
    static constexpr int StartFailed = int(0x80040000u - 0x100000000ll);

    // TESSALINE_FFMPEG when set, otherwise `ffmpeg` on PATH. When no runnable
    // tool is there, the failure says what is missing and how to get it.
    static Result<QString> findTool();

    // FLAC inputs are cut by seeking before the input (the same samples, in time
    // that grows with the file's length, not its square) and keep their picture.
    static bool seeksBeforeInput(const QString &inputPath);
    // Arguments for one piece. Paths are made absolute, so that no name can be
    // read as an option or a protocol. `audioCodec` is what codecForPieces
    // gives for other audio; without `copyPicture` the piece holds no picture.
    static QStringList pieceArguments(const QString &inputPath, const QString &length,
                                      const QString &start, const QString &outputPath,
                                      bool copyPicture = true,
                                      const QString &audioCodec = QString());

    // How the pieces of audio in ffmpeg's codec `probedCodec` are written
    // without loss: a lossless codec again by its own encoder (the same sample
    // format, cut to the sample), a lossy one copied packet for packet ("copy",
    // cut at a packet edge). A failure says why neither can be done.
    static Result<QString> codecForPieces(const QString &probedCodec);
    static bool isLossless(const QString &probedCodec);

    // The bar value shown after `waited` passes of 150 (about 15 s each) into a
    // run that started at `value` with `fileCount` files: it creeps towards the
    // next file's share and stops short of it.
    static int creepingValue(int waited, int value, int fileCount);

    explicit EncoderTool(QObject *parent = nullptr);
    ~EncoderTool() override;

    // Starts the tool and returns at once; finished() follows when it ends,
    // also when it could not be started. While it runs, a 100 ms timer keeps
    // the bar's wait text: from the 50th tick on, `bar` reads
    // "<barText>, Please wait.. N" and creeps towards the next file's share;
    // its text is restored at the end.
    void start(const QString &program, const QStringList &arguments, ProgressSink *bar = nullptr,
               const QString &barText = QString(), int barValue = 0, int fileCount = 1);
    bool isRunning() const { return m_process != nullptr; }

    // start() and a wait in a local event loop, for callers without one of their own. From
    // the 50th pass on, `bar` reads "<barText>, Please wait.. N" and creeps
    // towards the next file's share; its text is restored at the end. Returns
    // the exit code, StartFailed, or a non-zero code when the tool crashed.
    int runAndWait(const QString &program, const QStringList &arguments,
                   ProgressSink *bar = nullptr, const QString &barText = QString(),
                   int barValue = 0, int fileCount = 1);

    // Kills a running tool; finished() follows at once with stopped() true.
    void stop();
    bool stopped() const { return m_stopped; }
    // A run that writes nothing on its error output (ffmpeg's status line
    // comes twice a second while it works) for `seconds` is killed: it ends
    // with stalled() true and an error line that says so.
    void setStallLimit(int seconds) { m_stallSeconds = seconds; }
    bool stalled() const { return m_stalled; }

    // The last lines the tool wrote to its error stream in the last run.
    QStringList errorLines() const { return m_errorLines; }
    // The last of them that says what went wrong, not one of ffmpeg's closing lines.
    QString lastErrorLine() const;

Q_SIGNALS:
    // The exit code, StartFailed, or a non-zero code when the tool crashed.
    void finished(int code);

private:
    // The tool's process, its input and output nowhere, dying with the program.
    QProcess *newProcess(const QString &program, const QStringList &arguments);
    // The stall watchdog and the bar's ticker, made once and kept.
    void prepareTimers();
    // What the process says on stderr, how it ends and whether it started.
    void watch(QProcess *process);
    void collectErrors(const QByteArray &bytes, bool flush);
    void tick();
    void end(int code);

    QProcess *m_process = nullptr;
    QTimer *m_ticker = nullptr;
    QTimer *m_watchdog = nullptr;
    int m_stallSeconds = 60;
    bool m_stalled = false;
    ProgressSink *m_bar = nullptr;
    QString m_barText;
    int m_barValue = 0;
    int m_fileCount = 1;
    int m_ticks = 0;
    int m_code = 0;
    bool m_stopped = false;
    QByteArray m_partialLine;
    QStringList m_errorLines;
};

} // namespace tessaline
