// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/split_cli/split_output.h"
#include "core/run/split_job.h"

#include <QElapsedTimer>
#include <QString>
#include <optional>

namespace tessaline::cli {

// The run's progress on stderr, from its typed news (file, piece, fraction,
// audio done). On a terminal one line redrawn in place: the bar, the file, the
// piece and the speed. Elsewhere plain lines: one as each file ends, and one
// at every 10 % of a file of 10 minutes or more.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(ProgressStyle style);

    void progressed(const SplitProgress &progress);
    void pieceStarted(qint64 number, qint64 count);
    void fileFailed(const QString &input);
    // How the file at work ended; its line says so.
    void fileEnded(const SplitFileOutcome &outcome);
    // The run has ended: the last file's line, `stopped` when a signal ended it.
    void finish(bool stopped);
    // Ends a line drawn in place before other output starts.
    void closeLine();

private:
    void endFile(bool stopped);
    void draw();
    QString fileLabel() const;

    ProgressStyle m_style;
    QElapsedTimer m_clock;
    SplitProgress m_now;
    qint64 m_piece = 0;
    qint64 m_pieces = 0;
    bool m_fileFailed = false;
    std::optional<SplitFileOutcome> m_ended;
    int m_tenthsShown = 0;
    bool m_open = false;
    QString m_drawn;
};

} // namespace tessaline::cli
