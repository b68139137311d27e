// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/piece_plan.h"

#include <algorithm>
#include <limits>

namespace tessaline {

PiecePlan PiecePlan::every(quint64 intervalSamples)
{
    PiecePlan plan;
    // An interval of 0 is raised to 1, since pieceAt divides by it. And because m_interval 0 marks
    // a fixed plan, an every() plan is never fixed.
    plan.m_interval = std::max<quint64>(intervalSamples, 1);
    return plan;
}

PiecePlan PiecePlan::fromStarts(std::vector<quint64> starts)
{
    PiecePlan plan;
    // An empty list becomes {0}, so a fixed plan always has a back() and a first piece.
    plan.m_starts = starts.empty() ? std::vector<quint64>{0} : std::move(starts);
    return plan;
}

void PiecePlan::endAt(quint64 sample)
{
    // This is ignored for interval plans and for a sample not after the last start, so the last
    // piece never ends at or before its start.
    if (m_interval == 0 && sample > m_starts.back())
        m_end = sample;
}

qint64 PiecePlan::pieceAt(quint64 sample) const
{
    if (m_interval)
        return qint64(sample / m_interval);
    // upper_bound finds the first start after the sample, and the piece is the one just before it.
    // For example, with starts {0, 100, 250}, sample 100 finds 250 at index 2, giving piece 1,
    // while sample 99 gives piece 0.
    const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), sample);
    return qint64(after - m_starts.cbegin()) - 1;
}

quint64 PiecePlan::pieceStart(qint64 piece) const
{
    // In a fixed plan, at() throws for a piece past the list.
    return m_interval ? quint64(piece) * m_interval : m_starts.at(std::size_t(piece));
}

quint64 PiecePlan::pieceEnd(qint64 piece) const
{
    if (m_interval)
        return quint64(piece + 1) * m_interval;
    if (std::size_t(piece + 1) < m_starts.size())
        return m_starts[std::size_t(piece + 1)];
    // quint64's maximum stands for a last piece that never ends.
    return m_end > 0 ? m_end : std::numeric_limits<quint64>::max();
}

qint64 PiecePlan::count(quint64 total) const
{
    if (!m_interval)
        return qint64(m_starts.size());
    // This is ceiling division: 10 samples at an interval of 4 give 3 pieces. A total of 0 means
    // unknown and gives 0.
    return total > 0 ? qint64((total + m_interval - 1) / m_interval) : 0;
}

quint64 PiecePlan::length(qint64 piece, quint64 total) const
{
    const quint64 start = pieceStart(piece);
    const quint64 end = pieceEnd(piece);
    // A total of 0 means unknown: an interval plan reports a full interval, and a fixed plan
    // reports 0.
    if (total == 0)
        return m_interval ? m_interval : 0;
    // The end is capped at total, and a piece starting at or past total has length 0. For example,
    // starts {0, 100} with total 150 give piece 1 a length of 50.
    return total > start ? std::min(end, total) - start : 0;
}

quint64 PiecePlan::typicalLength(quint64 total) const
{
    if (m_interval)
        return m_interval;
    // The average over the fixed starts, with the max guarding against division by zero.
    return total / std::max<quint64>(m_starts.size(), 1);
}

std::vector<quint64> planStarts(const PlanSettings &settings, quint64 total)
{
    std::vector<quint64> starts;
    if (settings.parts > 0) {
        const quint64 parts = quint64(settings.parts);
        // More parts than samples would leave empty pieces, so no starts are given.
        if (parts > total)
            return starts;
        // floor(k * total / parts) without overflow: the first total % parts
        // pieces are one sample longer.
        const quint64 base = total / parts;
        const quint64 longer = total % parts;
        quint64 start = 0;
        // For example, total 10 with 3 parts gives base 3 and longer 1, so the starts are 0, 4 and
        // 7 (lengths 4, 3, 3).
        for (quint64 k = 0; k < parts; ++k) {
            starts.push_back(start);
            start += base + (k < longer ? 1 : 0);
        }
    } else {
        const quint64 interval = std::max<quint64>(settings.interval, 1);
        // A total of 0 still yields the single start 0, through max(total, 1).
        for (quint64 start = 0; start < std::max<quint64>(total, 1); start += interval)
            starts.push_back(start);
    }
    // For example, interval 4, total 10 and minLast 3 give starts 0, 4, 8. The last piece would be
    // 2 samples, so 8 is dropped and piece 4..10 runs to the end. The only start is never dropped.
    if (starts.size() > 1 && total - starts.back() < settings.minLast)
        starts.pop_back();
    return starts;
}

quint64 sampleAtNs(qint64 ns, unsigned rate)
{
    if (ns <= 0)
        return 0;
    constexpr quint64 PerSecond = 1000000000;
    // Whole seconds and the rest apart, so that no product overflows.
    const quint64 seconds = quint64(ns) / PerSecond;
    const quint64 rest = quint64(ns) % PerSecond;
    // For example, 1.5e9 ns at 44100 gives 44100 + (5e8 × 44100 + 5e8) / 1e9 = 44100 + 22050 =
    // 66150. rest × rate stays below 1e9 × 2^32, which fits in 64 bits.
    return seconds * rate + (rest * rate + PerSecond / 2) / PerSecond;
}

std::vector<quint64> startsAtCuts(std::vector<quint64> cuts)
{
    // 0 is added so the list starts at 0 even with no cuts. Sorting and std::unique then drop
    // repeats, including a cut already at 0.
    cuts.push_back(0);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

std::vector<quint64> pauseStarts(const std::vector<bool> &quiet, unsigned binSamples, quint64 total,
                                 quint64 minimum, quint64 minPiece)
{
    std::vector<quint64> starts{0};
    // With bins of 0 samples, no pause can be placed, so only the start 0 is returned.
    if (binSamples == 0)
        return starts;
    std::size_t bin = 0;
    while (bin < quiet.size()) {
        if (!quiet[bin]) {
            ++bin;
            continue;
        }
        const std::size_t first = bin;
        while (bin < quiet.size() && quiet[bin])
            ++bin;
        // The quiet run covers bins first to bin - 1. Its end is capped at total, since the last
        // bin may be partial.
        const quint64 begin = quint64(first) * binSamples;
        const quint64 end = std::min<quint64>(quint64(bin) * binSamples, total);
        // Runs that begin at sample 0 or reach total are skipped, as are runs shorter than minimum
        // (at least 1 sample).
        if (begin == 0 || end >= total || end - begin < std::max<quint64>(minimum, 1))
            continue;
        // For example, 100-sample bins with bins 10..14 quiet give begin 1000, end 1500, and a cut
        // at 1250.
        const quint64 cut = begin + (end - begin) / 2;
        // A cut is kept only if the piece since the last kept start is at least minPiece long. A
        // skipped pause leaves that start in place for the next one.
        if (cut - starts.back() >= minPiece)
            starts.push_back(cut);
    }
    // If the last piece would be too short, its cut is dropped and it joins the piece before.
    if (starts.size() > 1 && total - starts.back() < minPiece)
        starts.pop_back();
    return starts;
}

std::vector<quint64> snapStarts(const std::vector<quint64> &starts, quint64 total, quint64 reach,
                                const BinLevels &levels, unsigned binSamples, unsigned windowBins)
{
    std::vector<quint64> snapped = starts;
    if (binSamples == 0 || windowBins == 0 || windowBins > MaxWindowBins ||
        levels.size() < windowBins)
        return snapped;
    // Window w covers bins w to w + windowBins - 1, and the cut it offers is the start of bin w +
    // half.
    const std::size_t windows = levels.size() - windowBins + 1;
    const unsigned half = windowBins / 2;
    for (std::size_t k = 1; k < snapped.size(); ++k) {
        const quint64 planned = starts[k];
        // The low limit keeps cuts strictly rising past the previous cut as already snapped. The
        // high limit stays below the next planned start, or below total for the last cut.
        const quint64 low = std::max(planned > reach ? planned - reach : 0, snapped[k - 1] + 1);
        const quint64 next = k + 1 < starts.size() ? starts[k + 1] : total;
        const quint64 high = std::min(planned + reach, next > 0 ? next - 1 : 0);
        if (low > high)
            continue;
        // The cut sits at the start of the middle bin of a window of
        // `windowBins` bins; the windows of the bins within reach, slid along
        // in whole units, so that two runs of the same codes are equally
        // quiet to the bit.
        const quint64 firstBin = std::max<quint64>((low + binSamples - 1) / binSamples, half);
        const quint64 lastBin = std::min<quint64>(high / binSamples, windows - 1 + half);
        // When firstBin exceeds lastBin the loop does not run, and the cut stays where it was
        // planned.
        quint64 best = planned;
        quint64 bestLevel = std::numeric_limits<quint64>::max();
        quint64 bestDistance = 0;
        quint64 level = 0;
        for (quint64 bin = firstBin; bin <= lastBin; ++bin) {
            const std::size_t first = std::size_t(bin - half);
            if (bin == firstBin) {
                // The first window is summed in full. Later windows add the bin entering and
                // subtract the bin leaving; adding first keeps the unsigned sum from going below
                // zero, and integer units keep the sum exact.
                for (std::size_t b = first; b < first + windowBins; ++b)
                    level += levels.units(b);
            } else {
                level += levels.units(first + windowBins - 1);
                level -= levels.units(first - 1);
            }
            const quint64 at = bin * binSamples;
            const quint64 distance = at > planned ? at - planned : planned - at;
            // A strictly lower level wins. On equal levels the candidate nearer the planned cut
            // wins, and on equal distance the earlier bin is kept.
            if (level < bestLevel || (level == bestLevel && distance < bestDistance)) {
                best = at;
                bestLevel = level;
                bestDistance = distance;
            }
        }
        snapped[k] = best;
    }
    return snapped;
}

} // namespace tessaline
