// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace tessaline {

// The level of audio per bin of samples, in 12 bits a bin: the mean square
// of all its channels' samples (full scale 1) on a log scale of 0.05 dB
// steps from 0 dBFS down to -204.7 dBFS, and a code of its own for digital
// silence. Ten hours at 200 bins a second take 10.8 MB. The pause search
// and the preview read the same codes, so a plan made from them is the same
// wherever it is made.
class BinLevels
{
public:
    static constexpr unsigned Codes = 4096;
    static constexpr double StepDb = 0.05;
    static constexpr quint16 Silence = 0; // every sample 0
    // The most bins worth reserving on a header's word: a day at 200 a second.
    static constexpr quint64 ReserveLimit = 24 * 3600 * 200;

    // The code of a mean square (0..1; above 1 is taken as 1).
    static quint16 encode(double meanSquare);
    // The mean square a code stands for (0 for Silence).
    static double meanSquareOf(quint16 code);
    // The level a code stands for in dBFS; -infinity for Silence.
    static double dbfsOf(quint16 code);
    // The mean square in units of 2^-60 (at least 1 but for Silence): sums
    // of these are exact, whatever order they are added and taken away in.
    static constexpr int UnitBits = 60;
    static quint64 unitsOf(quint16 code);

    // One bin whose `values` samples (of all channels) square to `energy`.
    void appendEnergy(double energy, quint64 values);
    void append(quint16 code);
    void append(const BinLevels &other);
    void reserve(std::size_t bins);
    void shrink_to_fit() { m_bytes.shrink_to_fit(); }
    void clear();

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    quint16 code(std::size_t bin) const;
    double meanSquare(std::size_t bin) const { return meanSquareOf(code(bin)); }
    quint64 units(std::size_t bin) const { return unitsOf(code(bin)); }
    // The bin's RMS level in dBFS (a full-scale square wave is 0 dBFS, a
    // full-scale sine -3 dBFS); -infinity where it is digital silence.
    double dbfs(std::size_t bin) const { return dbfsOf(code(bin)); }
    // Bytes held.
    std::size_t byteSize() const { return m_bytes.capacity(); }

    bool operator==(const BinLevels &other) const
    {
        return m_size == other.m_size && m_bytes == other.m_bytes;
    }
    bool operator!=(const BinLevels &other) const { return !(*this == other); }

private:
    // Two codes in three bytes: the first's low 8 bits, both codes' other
    // nibbles, the second's high 8 bits.
    std::vector<quint8> m_bytes;
    std::size_t m_size = 0;
};

} // namespace tessaline
