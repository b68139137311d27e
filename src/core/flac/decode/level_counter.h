// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/format.h>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tessaline {

// The sum of the squares and the highest magnitude of `count` samples of
// `width` = 1..3 little-endian bytes each (level_sums.cpp).
struct LevelSums
{
    uint64_t squares = 0;
    uint64_t peak = 0;
};
LevelSums sumLevels(const uint8_t *bytes, unsigned width, std::size_t count);
// The same of `count` samples of at most 24 bits in a plane.
LevelSums sumPlaneLevels(const int32_t *samples, unsigned bitsPerSample, std::size_t count);

// The level of decoded FLAC frames, bin by bin: the sum of the squares of
// every channel's samples, counted in whole numbers so that it is exact
// whatever order the samples come in (one pass or two halves, the cutter's
// scan or the preview), and the peak magnitude. Samples of more than 24 bits
// count by their top 24, so that a bin's sum fits 64 bits.
class LevelCounter
{
public:
    explicit LevelCounter(unsigned binSamples) : m_binSamples(binSamples) {}

    // The first `frames` samples of a frame; `closed(energy, values, peak)`
    // hears every bin that fills: the energy of full-scale samples 1 each,
    // the number of samples in it (of all channels), and the highest
    // magnitude of any (full scale 1).
    template <typename Closed>
    void add(const FLAC__Frame &frame, const FLAC__int32 *const buffer[], unsigned frames,
             Closed &&closed)
    {
        setFormat(frame.header.channels, frame.header.bits_per_sample);
        addPlanes(buffer, 0, frames, closed);
    }

    // The channels and bits of the samples that follow.
    void setFormat(unsigned channels, unsigned bitsPerSample)
    {
        m_channels = channels;
        m_bits = bitsPerSample;
    }

    // Samples [first, first + frames) of a plane per channel, in the format set.
    template <typename Closed>
    void addPlanes(const FLAC__int32 *const planes[], unsigned first, unsigned frames,
                   Closed &&closed)
    {
        const unsigned shift = m_bits > 24 ? m_bits - 24 : 0;
        for (unsigned i = 0; i < frames;) {
            const unsigned run = std::min(frames - i, m_binSamples - m_inBin);
            for (unsigned c = 0; c < m_channels && shift == 0; ++c) {
                const LevelSums sums = sumPlaneLevels(planes[c] + first + i, m_bits, run);
                m_squares += sums.squares;
                m_peak = std::max(m_peak, quint64(sums.peak));
            }
            // Samples of more than 24 bits count by their top 24.
            for (unsigned c = 0; c < m_channels && shift > 0; ++c) {
                const FLAC__int32 *samples = planes[c] + first + i;
                quint64 squares = 0;
                quint64 peak = m_peak;
                for (unsigned j = 0; j < run; ++j) {
                    const qint64 sample = samples[j];
                    const qint64 top = sample >> shift;
                    squares += quint64(top * top);
                    peak = std::max(peak, quint64(sample < 0 ? -sample : sample));
                }
                m_squares += squares;
                m_peak = peak;
            }
            m_inBin += run;
            i += run;
            if (m_inBin == m_binSamples)
                close(closed);
        }
    }

    // `frames` samples of every channel as FLAC's MD5 covers them
    // (interleaved, little-endian, `width` = 1..3 whole bytes a sample), in
    // the format set: of at most 24 bits, so they count whole.
    template <typename Closed>
    void addInterleaved(const uint8_t *bytes, unsigned width, std::size_t frames, Closed &&closed)
    {
        const std::size_t step = std::size_t(width) * m_channels;
        for (std::size_t i = 0; i < frames;) {
            const unsigned run =
                unsigned(std::min<std::size_t>(frames - i, m_binSamples - m_inBin));
            const LevelSums sums =
                sumLevels(bytes + i * step, width, std::size_t(run) * m_channels);
            m_squares += sums.squares;
            m_peak = std::max(m_peak, quint64(sums.peak));
            m_inBin += run;
            i += run;
            if (m_inBin == m_binSamples)
                close(closed);
        }
    }

    // The bin begun, if any, as the last.
    template <typename Closed> void finish(Closed &&closed)
    {
        if (m_inBin > 0)
            close(closed);
    }

    unsigned bitsPerSample() const { return m_bits; }

private:
    template <typename Closed> void close(Closed &closed)
    {
        const unsigned bits = m_bits ? std::min(m_bits, 24u) : 16;
        const double energy = std::ldexp(double(m_squares), -2 * int(bits - 1));
        const double full = std::ldexp(1.0, int((m_bits ? m_bits : 16) - 1));
        closed(energy, quint64(m_inBin) * m_channels, std::min(1.0, double(m_peak) / full));
        m_squares = 0;
        m_peak = 0;
        m_inBin = 0;
    }

    unsigned m_binSamples;
    unsigned m_inBin = 0;
    unsigned m_channels = 0;
    unsigned m_bits = 0;
    quint64 m_squares = 0;
    quint64 m_peak = 0;
};

} // namespace tessaline
