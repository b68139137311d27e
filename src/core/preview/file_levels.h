// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

// The level of a FLAC file's audio over time, from one decode: what the
// waveform draws and what the plan reads to move cuts into pauses.

#include "core/flac/decode/flac_scan.h"
#include "core/flac/format/flac_stream_info.h"

#include <FLAC/format.h>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tessaline {

struct FileLevels
{
    bool ok = false;
    bool stopped = false;
    Failure failure; // why there are no levels
    QString damaged; // non-empty: decoding ended early there; the levels cover what came before
    FlacStreamInfo info;
    // The samples decoded and the level per flacPlanBinSamples() bin, exactly
    // as the cutter's own scan finds them: a plan made from it is the cut's.
    FlacScan scan;
    unsigned binSamples = 0;
    // The highest magnitude of any channel per PeakBins bins, as peakCode() says.
    std::vector<quint8> peaks;
    // The input's tags, for the titles of numbered pieces (null: none).
    std::shared_ptr<const FLAC__StreamMetadata> tags;

    static constexpr unsigned PeakBins = 2;
    // A peak (0..1) in 8 bits on a square-root scale: fine steps where the
    // drawing shows them, and any sound above 0, however quiet.
    static quint8 peakCode(double peak);
    static float peakOf(quint8 code);
    quint64 samples() const { return scan.samples; }
    // Bytes held for the levels.
    qint64 byteSize() const;
    // Over the samples [from, to): the peak (0..1) and the RMS of all channels (0..1).
    struct Level
    {
        float peak = 0;
        float rms = 0;
    };
    Level levelOf(quint64 from, quint64 to) const;
};

// The levels of a stretch of audio as its bins are counted: a level per bin,
// and the peak of every FileLevels::PeakBins bins.
class LevelsTally
{
public:
    BinLevels energies;
    std::vector<quint8> peaks;

    void add(double energy, quint64 values, double binPeak);
    // The peak of a last group shorter than PeakBins bins.
    void finish();

private:
    double m_peak = 0; // 0..1
    unsigned m_peakBins = 0;
};

// Decodes `path` once (no MD5 check): the quick way (frame_levels.h), or with
// libFLAC where that leaves the file. `progress` (may be empty) hears the
// share done, 0..1, at most about a hundred times; `stop` ends the decode
// within one run of frames. Runs on the calling thread.
FileLevels computeFileLevels(const QString &path, const std::atomic<bool> *stop,
                             const std::function<void(double)> &progress);

} // namespace tessaline
