// SPDX-License-Identifier: GPL-3.0-or-later
// The compact level per bin that the pause search and the preview share:
// codes kept in 12 bits each, joined at any bin, and read back as levels.

#include "core/timing/bin_levels.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace tessaline;

using Codes = QList<quint16>;

namespace {

BinLevels levelsOf(const Codes &codes)
{
    BinLevels levels;
    for (const quint16 code : codes)
        levels.append(code);
    return levels;
}

} // namespace

class TestBinLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Codes read back as they went in wherever they sit in the packing, also
    // after two parts are joined at an even or an odd bin.
    void codesReadBack_data()
    {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<int>("join"); // bins in the first part
        QTest::newRow("none") << Codes{} << 0;
        QTest::newRow("one") << Codes{4095} << 1;
        QTest::newRow("one, joined onto nothing") << Codes{1} << 0;
        QTest::newRow("nibbles that could bleed") << Codes{0x0ff, 0xf00, 0x00f, 0xff0, 0x0f0} << 2;
        QTest::newRow("joined at an odd bin") << Codes{4095, 0, 4095, 1, 2048, 7, 3000} << 3;
        QTest::newRow("odd part joined to an odd part") << Codes{5, 4094, 0, 4095, 17} << 1;
        QTest::newRow("joined after the last") << Codes{0, 4095, 0} << 3;
    }
    void codesReadBack()
    {
        QFETCH(Codes, codes);
        QFETCH(int, join);
        const BinLevels whole = levelsOf(codes);
        BinLevels joined = levelsOf(codes.mid(0, join));
        joined.append(levelsOf(codes.mid(join)));
        QCOMPARE(whole.size(), std::size_t(codes.size()));
        QVERIFY(joined == whole);
        for (int i = 0; i < codes.size(); ++i) {
            QCOMPARE(whole.code(std::size_t(i)), codes[i]);
            QCOMPARE(joined.code(std::size_t(i)), codes[i]);
        }
        // One different code is a different set of levels.
        if (!codes.isEmpty()) {
            Codes other = codes;
            other.last() = quint16(other.last() ^ 1);
            QVERIFY(levelsOf(other) != whole);
        }
    }

    // A bin's level in dBFS from the energy of its samples.
    void levelInDbfs_data()
    {
        QTest::addColumn<double>("energy");
        QTest::addColumn<quint64>("values");
        QTest::addColumn<double>("dbfs");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("full-scale square") << 480.0 << quint64(480) << 0.0;
        QTest::newRow("full-scale sine") << 240.0 << quint64(480) << -3.0103;
        QTest::newRow("half-scale square") << 120.0 << quint64(480) << -6.0206;
        QTest::newRow("-60 dBFS") << 480e-6 << quint64(480) << -60.0;
        QTest::newRow("one 16-bit step in a bin of 441")
            << std::pow(2.0, -30) << quint64(441) << -116.7534;
        QTest::newRow("digital silence") << 0.0 << quint64(480) << -inf;
        QTest::newRow("no values") << 1.0 << quint64(0) << -inf;
        QTest::newRow("above full scale: full scale") << 960.0 << quint64(480) << 0.0;
        QTest::newRow("below the scale: its lowest step") << 1e-30 << quint64(1) << -204.7;
        QTest::newRow("not a number: silence") << std::nan("") << quint64(480) << -inf;
    }
    void levelInDbfs()
    {
        QFETCH(double, energy);
        QFETCH(quint64, values);
        QFETCH(double, dbfs);
        BinLevels levels;
        levels.appendEnergy(energy, values);
        QCOMPARE(levels.size(), std::size_t(1));
        if (std::isinf(dbfs)) {
            QCOMPARE(levels.code(0), BinLevels::Silence);
            QVERIFY(std::isinf(levels.dbfs(0)) && levels.dbfs(0) < 0);
            QCOMPARE(levels.meanSquare(0), 0.0);
            return;
        }
        QVERIFY2(std::abs(levels.dbfs(0) - dbfs) <= BinLevels::StepDb / 2 + 0.005,
                 qPrintable(QString::number(levels.dbfs(0))));
        QVERIFY(std::abs(10 * std::log10(levels.meanSquare(0)) - levels.dbfs(0)) < 1e-9);
    }

    // Every code's level gives that code back, and louder codes are louder:
    // the pause search can trust an order of codes.
    void everyCodeRoundTrips()
    {
        double previous = -1;
        for (unsigned code = 0; code < BinLevels::Codes; ++code) {
            const double square = BinLevels::meanSquareOf(quint16(code));
            QVERIFY2(square > previous, qPrintable(QString::number(code)));
            QCOMPARE(BinLevels::encode(square), quint16(code));
            previous = square;
            // Whole units in the same order, none of them lost to 0.
            const quint64 units = BinLevels::unitsOf(quint16(code));
            QCOMPARE(units == 0, code == BinLevels::Silence);
            if (code > 0)
                QVERIFY(units >= BinLevels::unitsOf(quint16(code - 1)));
        }
        QCOMPARE(BinLevels::unitsOf(BinLevels::Codes - 1), quint64(1) << BinLevels::UnitBits);
    }

    // Twelve bits a bin: ten hours of 5 ms bins in 10.8 MB.
    void twelveBitsABin()
    {
        BinLevels levels;
        const std::size_t bins = 10 * 3600 * 200;
        levels.reserve(bins);
        for (std::size_t i = 0; i < bins; ++i)
            levels.append(quint16(i % BinLevels::Codes));
        levels.shrink_to_fit();
        QCOMPARE(levels.byteSize(), bins / 2 * 3);
        QCOMPARE(levels.code(bins - 1), quint16((bins - 1) % BinLevels::Codes));
    }
};

QTEST_GUILESS_MAIN(TestBinLevels)
#include "test_bin_levels.moc"
