// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/timing/bin_levels.h"

#include <QtGlobal>
#include <vector>

namespace tessaline {

// Where the pieces of one file start, in samples per channel. Either pieces
// of one length whose count waits for the end of the audio (the window's
// "Split Every"), or a fixed list of starts whose last piece takes whatever
// the file decodes to after its start.
class PiecePlan
{
public:
    static PiecePlan every(quint64 intervalSamples);
    // `starts` sorted, strictly rising, the first 0.
    static PiecePlan fromStarts(std::vector<quint64> starts);

    // A fixed plan's last piece ends at `sample` (after its start) instead
    // of taking whatever follows: the audio known to end there, in damage.
    void endAt(quint64 sample);

    // The piece (from 0) that holds sample `sample`.
    qint64 pieceAt(quint64 sample) const;
    quint64 pieceStart(qint64 piece) const;
    // One past the piece's last sample; the last piece of a fixed plan never
    // ends, unless endAt() said where.
    quint64 pieceEnd(qint64 piece) const;
    // How many pieces a file of `total` samples gives (0: `total` unknown and
    // the plan open-ended).
    qint64 count(quint64 total) const;
    // The piece's length in a file of `total` samples (0 when unknown).
    quint64 length(qint64 piece, quint64 total) const;
    // A typical piece's length, for sizing buffers.
    quint64 typicalLength(quint64 total) const;
    bool isFixed() const { return m_interval == 0; }
    const std::vector<quint64> &starts() const { return m_starts; }

private:
    quint64 m_interval = 0;
    std::vector<quint64> m_starts;
    quint64 m_end = 0; // 0: the last piece of a fixed plan never ends
};

// What a plan is made from; times in samples.
struct PlanSettings
{
    quint64 interval = 0; // pieces of this length ...
    qint64 parts = 0;     // ... or this many pieces of equal length (> 0 wins)
    quint64 minLast = 0;  // a last piece shorter than this joins the one before
};

// The starts of the pieces of a file of `total` samples (> 0): equal parts
// with the remainder spread one sample each over the first pieces, or
// pieces of `interval`. Empty when `parts` exceeds the samples.
std::vector<quint64> planStarts(const PlanSettings &settings, quint64 total);

// The sample nearest `ns` nanoseconds into audio of `rate` samples a second
// (a half rounds up).
quint64 sampleAtNs(qint64 ns, unsigned rate);

// The starts of the pieces cut at `cuts` (samples, in any order): 0 first,
// then every cut inside the audio once, rising. A cut at 0 is the start.
std::vector<quint64> startsAtCuts(std::vector<quint64> cuts);

// The starts of pieces cut in the middle of every pause: a run of bins of
// `binSamples` samples, every one `quiet`, at least `minimum` samples long,
// that neither begins nor ends the `total` samples (silence before the first
// sound and after the last stays with its piece). A cut that would leave a
// piece shorter than `minPiece` is left out.
std::vector<quint64> pauseStarts(const std::vector<bool> &quiet, unsigned binSamples, quint64 total,
                                 quint64 minimum, quint64 minPiece);

// Moves every cut but the first start to the quietest moment within
// `reach` samples of it. `levels` holds the audio's level per bin of
// `binSamples` samples, from the file's start; a cut moves to the start
// of the middle bin of the quietest run of `windowBins` bins (the nearest
// of equally quiet ones), and never to or past a neighbouring cut.
// `windowBins` at most MaxWindowBins, whose sum of levels fits 64 bits.
constexpr unsigned MaxWindowBins = 15;
std::vector<quint64> snapStarts(const std::vector<quint64> &starts, quint64 total, quint64 reach,
                                const BinLevels &levels, unsigned binSamples, unsigned windowBins);

} // namespace tessaline
