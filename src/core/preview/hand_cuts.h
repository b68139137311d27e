// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cuts of one file as the user places them by hand in the preview:
// where each piece starts, and the name and title typed for it. Plain
// values, so that an edit is a copy before and a copy after.

#include "core/flac/cut/flac_cut_types.h"
#include "core/preview/cut_preview.h"

#include <QString>
#include <utility>
#include <vector>

namespace tessaline {

struct FileLevels;

class HandCuts
{
public:
    HandCuts() = default;
    // What the preview shows now. `keepTitles`: its titles are the plan's
    // own (a cue sheet's, a label list's), not numbered ones made afresh.
    static HandCuts fromPreview(const CutPreview &preview, bool keepTitles);

    unsigned rate() const { return m_rate; }
    quint64 samples() const { return m_samples; }
    qint64 pieceCount() const { return qint64(m_starts.size()); }
    // Piece `piece` (1, 2, ...) starts here; piece 1 at 0.
    quint64 start(qint64 piece) const;
    const std::vector<quint64> &starts() const { return m_starts; }
    const std::vector<QString> &names() const { return m_names; }
    const std::vector<QString> &titles() const { return m_titles; }

    // The first and last sample the cut that starts `piece` (2 or later)
    // may take: a piece is never empty, and a cut never passes another.
    std::pair<quint64, quint64> room(qint64 piece) const;
    // Moves the cut that starts `piece` to `sample`, held inside room();
    // returns the sample it took.
    quint64 moveCut(qint64 piece, quint64 sample);
    // Adds a cut at `sample`; returns the piece it starts (0: none, for a
    // cut already there or at the audio's very start or end). The piece cut
    // in two keeps its name and title for its first part.
    qint64 addCut(quint64 sample);
    // Removes the cut that starts `piece` (2 or later): the piece joins the
    // one before, which keeps its own name and title.
    bool removeCut(qint64 piece);

    // Why `name` cannot be piece `piece`'s file name, given the names all
    // pieces show now (file names, no folder); "" when it can.
    QString nameProblem(qint64 piece, const QString &name,
                        const std::vector<QString> &shownNames) const;
    // "" gives the piece back the name (or title) the plan makes.
    void setName(qint64 piece, const QString &name);
    void setTitle(qint64 piece, const QString &title);

    // `options` cutting exactly here: given times that land on these
    // samples, with the names and titles typed.
    FlacPlanOptions appliedTo(FlacPlanOptions options) const;

    bool operator==(const HandCuts &other) const;
    bool operator!=(const HandCuts &other) const { return !(*this == other); }

private:
    unsigned m_rate = 0;
    quint64 m_samples = 0;
    std::vector<quint64> m_starts; // rising, the first 0
    std::vector<QString> m_names;  // by piece; "" the plan's
    std::vector<QString> m_titles; // by piece; "" the plan's
};

// The nanoseconds that land back on `sample` (the nearest sample of a time
// is where the cutter places it).
qint64 sampleNs(quint64 sample, unsigned rate);

// The quietest moment within `reach` samples of `sample`, as the plan's
// snap finds it, never at or past `low` - 1 or `high` + 1.
quint64 quietestNear(const FileLevels &levels, quint64 sample, quint64 reach, quint64 low,
                     quint64 high);

} // namespace tessaline
