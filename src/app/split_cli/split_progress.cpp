// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_progress.h"

#include "core/files/display_text.h"
#include "core/timing/split_timing.h"

#include <cmath>

namespace tessaline::cli {

namespace {

constexpr double LongFileSeconds = 600;
constexpr int BarWidth = 24;

} // namespace

ProgressPrinter::ProgressPrinter(ProgressStyle style) : m_style(style)
{
    m_clock.start();
}

void ProgressPrinter::progressed(const SplitProgress &progress)
{
    if (progress.file != m_now.file) {
        endFile(false);
        m_piece = m_pieces = 0;
        m_fileFailed = false;
        m_ended.reset();
        m_tenthsShown = 0;
    }
    m_now = progress;
    if (m_style == ProgressStyle::Terminal) {
        draw();
    } else if (m_style == ProgressStyle::Log && progress.fileSeconds >= LongFileSeconds) {
        // Every tenth passed gets its line, also when the cutter's news came
        // in larger steps, so that a log always reads 10% ... 90%.
        const int tenths = qMin(int(std::floor(progress.fileFraction * 10)), 9);
        while (m_tenthsShown < tenths) {
            ++m_tenthsShown;
            printRawErr(fileLabel() + QStringLiteral(": ") + QString::number(m_tenthsShown * 10) +
                        QStringLiteral("%\n"));
        }
    }
}

void ProgressPrinter::pieceStarted(qint64 number, qint64 count)
{
    // Pieces encoded on several cores may start out of order: the line tells
    // the furthest, and a file that ends whole has made that many.
    m_piece = qMax(m_piece, number);
    m_pieces = count;
    if (m_style == ProgressStyle::Terminal)
        draw();
}

void ProgressPrinter::fileFailed(const QString &input)
{
    if (input == m_now.path)
        m_fileFailed = true;
}

void ProgressPrinter::fileEnded(const SplitFileOutcome &outcome)
{
    if (outcome.input == m_now.path)
        m_ended = outcome;
}

void ProgressPrinter::finish(bool stopped)
{
    endFile(stopped);
    m_now = SplitProgress();
    closeLine();
}

void ProgressPrinter::closeLine()
{
    if (m_open)
        printRawErr(QStringLiteral("\r\033[K"));
    m_open = false;
    m_drawn.clear();
}

// "[2/5] Album.flac": the file's place in the run, and its name.
QString ProgressPrinter::fileLabel() const
{
    return u'[' + QString::number(m_now.file) + u'/' + QString::number(m_now.files) +
           QStringLiteral("] ") + oneLine(fileNamePart(m_now.path));
}

void ProgressPrinter::endFile(bool stopped)
{
    if (m_style != ProgressStyle::Log || m_now.file == 0)
        return;
    using State = SplitFileOutcome::State;
    // A file whose every piece was written is done, also when the file was
    // damaged (its tag block, say): the line says so as the closing lines do.
    const bool whole = m_ended ? m_ended->state == State::Whole || m_ended->state == State::Damaged
                               : !m_fileFailed && m_piece > 0;
    const qint64 pieces = m_ended ? m_ended->written : m_piece;
    QString state;
    if (stopped)
        state = QStringLiteral("stopped");
    else if (!whole || pieces == 0)
        state = QStringLiteral("failed");
    else
        state = QStringLiteral("done, ") + QString::number(pieces) +
                (pieces == 1 ? QStringLiteral(" piece") : QStringLiteral(" pieces"));
    if (!stopped && whole && m_ended && m_ended->state == State::Damaged)
        state += QStringLiteral("; ") + oneLine(m_ended->reason);
    printRawErr(fileLabel() + QStringLiteral(": ") + state + u'\n');
}

void ProgressPrinter::draw()
{
    if (m_now.file == 0)
        return;
    const int percent = qBound(0, int(roundHalfEven(m_now.runFraction * 100)), 100);
    const int filled = percent * BarWidth / 100;
    QString line = u'[' + QString(filled, u'#') + QString(BarWidth - filled, u'.') +
                   QStringLiteral("] ") + QString::number(percent).rightJustified(3) +
                   QStringLiteral("% Processing: ") + fileNamePart(m_now.path);
    if (m_piece > 0) {
        line += QStringLiteral(" (piece ") + QString::number(m_piece);
        if (m_pieces > 0)
            line += QStringLiteral(" of ") + QString::number(m_pieces);
        // How many seconds of audio the run makes per second of its own.
        const double wall = m_clock.elapsed() / 1000.0;
        const double speed = wall > 0.5 ? m_now.audioSeconds / wall : 0;
        if (speed > 0)
            line += QStringLiteral(", ") + QString::number(speed, 'f', speed < 10 ? 1 : 0) +
                    QStringLiteral("x real time");
        line += u')';
    }
    line = fitToColumns(line, terminalColumns());
    if (line == m_drawn)
        return;
    printRawErr(QStringLiteral("\r\033[K") + line);
    m_drawn = line;
    m_open = true;
}

} // namespace tessaline::cli
