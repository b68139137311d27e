// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/hand_cuts.h"

#include "core/flac/flac_cutter.h"
#include "core/preview/file_levels.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_timing.h"

#include <algorithm>

namespace tessaline {

namespace {

// The plan's snap looks at windows of this many level bins.
constexpr unsigned SnapWindowBins = 10;

} // namespace

// Keeps a file's pieces as three parallel vectors indexed alike: sorted start samples, names and
// titles. Pieces are numbered from 1, so piece k sits at index k-1, and every edit inserts or
// erases at the same index in all three vectors to keep them aligned. Pieces from 2 on can be
// moved, added or removed; the first start stays where the preview put it. appliedTo turns the
// starts into cut times for the plan, and quietestNear moves a sample toward a quiet stretch using
// the level bins.
HandCuts HandCuts::fromPreview(const CutPreview &preview, bool keepTitles)
{
    HandCuts cuts;
    cuts.m_rate = preview.rate;
    cuts.m_samples = preview.samples;
    for (const CutPreview::Piece &piece : preview.pieces) {
        cuts.m_starts.push_back(piece.start);
        cuts.m_names.push_back(QString());
        cuts.m_titles.push_back(keepTitles ? piece.title : QString());
    }
    if (cuts.m_starts.empty()) {
        cuts.m_starts.push_back(0);
        cuts.m_names.push_back(QString());
        cuts.m_titles.push_back(QString());
    }
    return cuts;
}

quint64 HandCuts::start(qint64 piece) const
{
    // A piece number outside 1..pieceCount() gives 0 rather than failing.
    return piece >= 1 && piece <= pieceCount() ? m_starts[std::size_t(piece - 1)] : 0;
}

std::pair<quint64, quint64> HandCuts::room(qint64 piece) const
{
    // Piece 1 has no room, since its start cannot move.
    if (piece < 2 || piece > pieceCount())
        return {0, 0};
    // The room lies strictly between the neighbouring starts; for the last piece it runs up to the
    // end of the audio. Example: starts {0, 1000, 5000} with 8000 samples give room(2) = {1, 4999}
    // and room(3) = {1001, 7999}.
    const quint64 low = m_starts[std::size_t(piece - 2)] + 1;
    const quint64 next = piece < pieceCount() ? m_starts[std::size_t(piece)] : m_samples;
    return {low, std::max(low, next) - 1};
}

quint64 HandCuts::moveCut(qint64 piece, quint64 sample)
{
    if (piece < 2 || piece > pieceCount())
        return 0;
    const auto [low, high] = room(piece);
    quint64 &start = m_starts[std::size_t(piece - 1)];
    // Clamping to the room keeps the piece between its neighbours, so the starts stay sorted.
    start = std::clamp(sample, low, high);
    return start;
}

qint64 HandCuts::addCut(quint64 sample)
{
    // A cut at 0 or at or past the end would make an empty piece.
    if (sample == 0 || sample >= m_samples)
        return 0;
    // The binary search keeps m_starts sorted; a cut already at this sample is refused and returns
    // 0.
    const auto at = std::lower_bound(m_starts.begin(), m_starts.end(), sample);
    if (at != m_starts.end() && *at == sample)
        return 0;
    const std::size_t index = std::size_t(at - m_starts.begin());
    m_starts.insert(at, sample);
    m_names.insert(m_names.begin() + qsizetype(index), QString());
    m_titles.insert(m_titles.begin() + qsizetype(index), QString());
    // Returns the new piece's number. Example: starts {0, 1000} and addCut(500) insert at index 1
    // and return 2.
    return qint64(index) + 1;
}

bool HandCuts::removeCut(qint64 piece)
{
    if (piece < 2 || piece > pieceCount())
        return false;
    const std::size_t index = std::size_t(piece - 1);
    m_starts.erase(m_starts.begin() + qsizetype(index));
    m_names.erase(m_names.begin() + qsizetype(index));
    m_titles.erase(m_titles.begin() + qsizetype(index));
    return true;
}

QString HandCuts::nameProblem(qint64 piece, const QString &name,
                              const std::vector<QString> &shownNames) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
        fileNameSafe(trimmed) != trimmed)
        return QStringLiteral("\"%1\" cannot be a file name: leave out / \\ : * ? \" < > | "
                              "and control characters")
            .arg(trimmed);
    // Index k holds piece k+1's shown name, so the piece being named is skipped and not taken for
    // its own duplicate.
    for (std::size_t k = 0; k < shownNames.size(); ++k)
        if (qint64(k) + 1 != piece && shownNames[k] == trimmed)
            return QStringLiteral("piece %1 is named \"%2\" already").arg(k + 1).arg(trimmed);
    return QString();
}

void HandCuts::setName(qint64 piece, const QString &name)
{
    if (piece >= 1 && piece <= pieceCount())
        m_names[std::size_t(piece - 1)] = name.trimmed();
}

void HandCuts::setTitle(qint64 piece, const QString &title)
{
    if (piece >= 1 && piece <= pieceCount())
        m_titles[std::size_t(piece - 1)] = title;
}

FlacPlanOptions HandCuts::appliedTo(FlacPlanOptions options) const
{
    options.kind = FlacPlanKind::AtTimes;
    options.parts = 0;
    options.snapSeconds = 0;
    // A short last piece the user placed stays a piece of its own.
    options.minLastSeconds = 0;
    options.cutTimesNs.clear();
    // The first start is where the file begins, not a cut, so the times come only from the starts
    // after it.
    for (std::size_t k = 1; k < m_starts.size(); ++k)
        options.cutTimesNs.push_back(sampleNs(m_starts[k], m_rate));
    options.pieceNames = m_names;
    options.pieceTitles = m_titles;
    return options;
}

bool HandCuts::operator==(const HandCuts &other) const
{
    return m_rate == other.m_rate && m_samples == other.m_samples && m_starts == other.m_starts &&
           m_names == other.m_names && m_titles == other.m_titles;
}

qint64 sampleNs(quint64 sample, unsigned rate)
{
    // A rate of 0 has no time to give, so 0 is returned.
    if (rate == 0)
        return 0;
    // Rounded to the nearest nanosecond: samples lie far more than one
    // apart, so the nearest sample of the time is this one.
    return qint64(sample / rate) * 1000000000 +
           qint64(((sample % rate) * 1000000000 + rate / 2) / rate);
}

quint64 quietestNear(const FileLevels &levels, quint64 sample, quint64 reach, quint64 low,
                     quint64 high)
{
    sample = std::clamp(sample, low, high);
    // With low 0 there is no previous start to pass as low - 1 without wrapping; with no reach or
    // no bins there is nothing to search.
    if (low == 0 || reach == 0 || levels.binSamples == 0)
        return sample;
    // The snap sees low - 1 as the previous cut and high + 1 as the end, so it can only move
    // `sample` within [low, high].
    const std::vector<quint64> starts{low - 1, sample};
    const std::vector<quint64> moved =
        snapStarts(starts, high + 1, reach, levels.scan.levels, levels.binSamples, SnapWindowBins);
    return std::clamp(moved[1], low, high);
}

} // namespace tessaline
