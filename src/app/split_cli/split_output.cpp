// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_output.h"

#include "core/files/display_text.h"

#include <QList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

namespace tessaline::cli {

namespace {

// stdout flushed; a failure is said once, with the system's reason: a reader
// that went away fails every later write too.
bool flushOut()
{
    // fflush returning 0 is not enough on its own: ferror also catches an error left by an earlier
    // fputs, and it stays set, so once a write has failed every later call returns false.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    // errno is taken before printError runs, since its own writes to stderr may change it.
    const int reason = errno;
    static bool said = false;
    if (!said) {
        said = true;
        printError(QStringLiteral("write error: ") + QString::fromLocal8Bit(std::strerror(reason)));
    }
    return false;
}

void printQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    printError(text);
    // Qt expects a fatal message to end the program, so after replacing Qt's handler this one must
    // abort itself.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void printRawErr(const QString &text)
{
    // Flushed at once, so a message lands in order with a progress line redrawn on the same
    // stream.
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void printError(const QString &text)
{
    // Only the caller's text is escaped; the line break added after it stays a real one.
    printRawErr(QStringLiteral("tessaline-split: ") + escapedControls(text) + u'\n');
}

void printUsageError(const QString &text)
{
    printError(text);
    printRawErr(QStringLiteral("Try 'tessaline-split --help' for more information.\n"));
}

bool printOut(const QString &text)
{
    std::fputs(escapedControls(text).toUtf8().constData(), stdout);
    return flushOut();
}

bool printJson(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    return flushOut();
}

void prefixQtMessages()
{
    qInstallMessageHandler(printQtMessage);
}

ProgressStyle progressStyle(bool quiet)
{
    if (quiet)
        return ProgressStyle::Quiet;
    // An unset TERM does not count as dumb; Terminal needs both a tty on stderr and a TERM other
    // than "dumb".
    const char *term = std::getenv("TERM");
    const bool dumb = term && std::strcmp(term, "dumb") == 0;
    return ::isatty(STDERR_FILENO) == 1 && !dumb ? ProgressStyle::Terminal : ProgressStyle::Log;
}

int terminalColumns()
{
    struct winsize size = {};
    // One column is kept free so a full line never touches the last column, where terminals may
    // wrap: 80 columns give 79, and a width of 0 or 1 gives 0.
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 0;
}

QString fitToColumns(const QString &line, int columns)
{
    QString fitted;
    int used = 0;
    for (const char32_t c : line.toUcs4()) {
        // wcwidth is -1 for a character that cannot be shown, 2 for a wide one; with columns 5,
        // "ab漢字" keeps "ab漢" (1+1+2), as 字 would make 6.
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

void StderrMessages::information(const QString &text)
{
    // Under quiet, information is dropped; error still prints.
    if (!m_quiet)
        error(text);
}

void StderrMessages::errorReport(const QString &text)
{
    QString plain = text;
    // "\r\n" is turned into "\n" first, so it becomes one break and not two; a lone "\r" then
    // becomes "\n" too.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    error(QStringLiteral("Application Error: ") + plain);
}

void StderrMessages::error(const QString &text)
{
    // The callback may be empty, as in StderrMessages({}, quiet), so it is checked before the
    // call.
    if (m_beforeOutput)
        m_beforeOutput();
    printError(text);
}

} // namespace tessaline::cli
