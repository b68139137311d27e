// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/bin_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaline {

namespace {

// Loudest is the code for 0 dBFS (4095 here), and each code below it is one 0.05 dB step quieter.
// So code 1 stands for (1 - 4095) × 0.05 = -204.7 dBFS.
constexpr int Loudest = int(BinLevels::Codes) - 1; // 0 dBFS

// The table is built once, on the first call, by a function-local static. Entry 0 stays 0 for
// Silence, and code c holds 10^((c - 4095) × 0.05 / 10). For example, 4095 gives 1.0, and 3895
// (200 steps, -10 dB) gives 0.1.
const std::array<double, BinLevels::Codes> &meanSquares()
{
    static const std::array<double, BinLevels::Codes> table = [] {
        std::array<double, BinLevels::Codes> squares{};
        for (int code = 1; code <= Loudest; ++code)
            squares[std::size_t(code)] = std::pow(10.0, (code - Loudest) * BinLevels::StepDb / 10);
        return squares;
    }();
    return table;
}

// Each mean square is scaled by 2^60, rounded, and floored at 1, so the quietest sounding code
// still weighs more than Silence, whose entry stays 0. Code 4095 gives exactly 2^60.
const std::array<quint64, BinLevels::Codes> &unitTable()
{
    static const std::array<quint64, BinLevels::Codes> table = [] {
        std::array<quint64, BinLevels::Codes> units{};
        const double unit = std::ldexp(1.0, BinLevels::UnitBits);
        for (int code = 1; code <= Loudest; ++code)
            units[std::size_t(code)] = std::max<quint64>(
                1, quint64(std::llround(meanSquares()[std::size_t(code)] * unit)));
        return units;
    }();
    return table;
}

} // namespace

quint64 BinLevels::unitsOf(quint16 code)
{
    // Codes above Loudest are read as Loudest, so an out-of-range code never indexes past the
    // table.
    return unitTable()[std::min<std::size_t>(code, Loudest)];
}

quint16 BinLevels::encode(double meanSquare)
{
    // A NaN comparison is false, so NaN, zero and negative values all give Silence.
    if (!(meanSquare > 0)) // also NaN
        return Silence;
    const double db = 10 * std::log10(std::min(meanSquare, 1.0));
    // Rounding picks the nearest step. For example, 0.001 gives -30 dB, which is -600 steps, so
    // the code is 3495. Anything quieter than code 1 is clamped to 1 rather than 0, so only a mean
    // square of 0 or less encodes as Silence.
    const long steps = std::lround(db / StepDb);
    return quint16(std::clamp<long>(Loudest + steps, 1, Loudest));
}

double BinLevels::meanSquareOf(quint16 code)
{
    return meanSquares()[std::min<std::size_t>(code, Loudest)];
}

double BinLevels::dbfsOf(quint16 code)
{
    if (code == Silence)
        return -std::numeric_limits<double>::infinity();
    // For example, 3495 gives (3495 - 4095) × 0.05 = -30 dBFS.
    return (int(std::min<quint16>(code, Loudest)) - Loudest) * StepDb;
}

void BinLevels::appendEnergy(double energy, quint64 values)
{
    // A bin with no samples is Silence, which also avoids dividing by zero.
    append(values > 0 ? encode(energy / double(values)) : Silence);
}

void BinLevels::append(quint16 code)
{
    code = std::min<quint16>(code, Loudest);
    // An even bin starts a new triple: its low 8 bits go first, then its high nibble goes into the
    // low half of a new byte. An odd bin ORs its low nibble into that byte's empty high half and
    // then appends its high 8 bits. For example, 0xABC followed by 0x123 gives the bytes BC 3A 12.
    if (m_size % 2 == 0) {
        m_bytes.push_back(quint8(code & 0xff));
        m_bytes.push_back(quint8(code >> 8));
    } else {
        m_bytes.back() = quint8(m_bytes.back() | ((code & 0x0f) << 4));
        m_bytes.push_back(quint8(code >> 4));
    }
    ++m_size;
}

void BinLevels::append(const BinLevels &other)
{
    // With an even count the bytes end on a triple boundary, so other's bytes are copied as they
    // are. With an odd count every code of other is shifted by a nibble and has to be repacked one
    // at a time.
    if (m_size % 2 == 0) {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        m_size += other.m_size;
        return;
    }
    m_bytes.reserve(m_bytes.size() + other.m_bytes.size());
    for (std::size_t bin = 0; bin < other.m_size; ++bin)
        append(other.code(bin));
}

void BinLevels::reserve(std::size_t bins)
{
    // The result is 1.5 bytes a bin, rounded up. For example, 3 bins reserve 5 bytes.
    m_bytes.reserve((bins * 3 + 1) / 2);
}

void BinLevels::clear()
{
    m_bytes.clear();
    m_size = 0;
}

quint16 BinLevels::code(std::size_t bin) const
{
    // Bin must be below size(). Its triple starts at bin / 2 × 3; for example, bin 5 reads the
    // high nibble of byte 7 and all of byte 8.
    const std::size_t at = bin / 2 * 3;
    if (bin % 2 == 0)
        return quint16(m_bytes[at] | ((m_bytes[at + 1] & 0x0f) << 8));
    return quint16((m_bytes[at + 1] >> 4) | (m_bytes[at + 2] << 4));
}

} // namespace tessaline
