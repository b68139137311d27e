// SPDX-License-Identifier: GPL-3.0-or-later
// The two MD5s of the copy cutter's audio, the current piece's and the whole
// input's, computed in one pass: each must equal an ordinary MD5 of the same
// bytes however the bytes arrive and wherever the pieces end.

#include "core/flac/decode/md5_pair.h"
#include "core/flac/format/flac_cpu.h"

#include <QCryptographicHash>
#include <QTest>
#include <random>
#include <vector>

using namespace tessaline;

using Sizes = std::vector<std::size_t>;
Q_DECLARE_METATYPE(Sizes)

namespace {

QByteArray md5Of(const std::vector<uint8_t> &bytes, std::size_t from, std::size_t to)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()) + from, qsizetype(to - from)),
        QCryptographicHash::Md5);
}

QByteArray bytesOf(const Md5Pair::Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()));
}

} // namespace

class TestMd5Pair : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setFlacPlainPaths(false); }

    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("md5");
        // RFC 1321's own examples.
        QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("80 digits") << QByteArray("1234567890123456789012345678901234567890"
                                                 "1234567890123456789012345678901234567890")
                                   << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, md5);
        for (const bool whole : {false, true}) {
            Md5Pair pair(whole);
            pair.addData(reinterpret_cast<const uint8_t *>(text.constData()),
                         std::size_t(text.size()));
            if (whole)
                QCOMPARE(bytesOf(pair.whole()).toHex(), md5);
            QCOMPARE(bytesOf(pair.takePart()).toHex(), md5);
        }
    }

    // Bytes arrive in chunks of the given sizes (repeated until `total`), and
    // a piece ends after every `pieces` size in turn (repeated likewise).
    void piecesAndWhole_data()
    {
        QTest::addColumn<std::size_t>("total");
        QTest::addColumn<Sizes>("chunks");
        QTest::addColumn<Sizes>("pieces");
        QTest::newRow("one byte at a time, pieces across blocks")
            << std::size_t(1000) << Sizes{1} << Sizes{63, 64, 65, 1, 130};
        QTest::newRow("whole blocks, pieces off the block edge")
            << std::size_t(8192) << Sizes{64} << Sizes{100, 28};
        QTest::newRow("padding edges: pieces of 55, 56, 57, 119, 120 bytes")
            << std::size_t(4000) << Sizes{4000} << Sizes{55, 56, 57, 119, 120, 0};
        QTest::newRow("large chunks, pieces of stereo samples")
            << std::size_t(3 << 20) << Sizes{1 << 20, 12345} << Sizes{4 * 44100, 4 * 7};
        QTest::newRow("chunks and pieces of odd sizes")
            << std::size_t(200000) << Sizes{3, 777, 61, 4096} << Sizes{6 * 999, 17, 64 * 33};
        QTest::newRow("one piece, never taken before the end")
            << std::size_t(70000) << Sizes{1000, 33} << Sizes{100000};
    }
    void piecesAndWhole()
    {
        QFETCH(std::size_t, total);
        QFETCH(Sizes, chunks);
        QFETCH(Sizes, pieces);
        std::vector<uint8_t> bytes(total);
        std::mt19937 random(7);
        for (uint8_t &byte : bytes)
            byte = uint8_t(random());

        // Both digests in one pass, and (plain) each on its own.
        for (const int way : {0, 1, 2}) {
            const bool whole = way != 2, plain = way == 1;
            setFlacPlainPaths(plain);
            Md5Pair pair(whole);
            std::size_t at = 0, pieceStart = 0, chunk = 0, piece = 0;
            std::size_t pieceEnd = std::min(total, pieces[0]);
            while (at < total) {
                const std::size_t size = std::min(chunks[chunk++ % chunks.size()], total - at);
                // The caller hands over a piece's end on its own, as the
                // copy cutter does.
                const std::size_t step = std::min(size, pieceEnd - at);
                pair.addData(bytes.data() + at, step);
                at += step;
                while (at == pieceEnd && pieceEnd < total) {
                    QCOMPARE(bytesOf(pair.takePart()), md5Of(bytes, pieceStart, at));
                    pieceStart = at;
                    pieceEnd = std::min(total, at + pieces[++piece % pieces.size()]);
                }
            }
            QCOMPARE(bytesOf(pair.takePart()), md5Of(bytes, pieceStart, total));
            QCOMPARE(pair.hasWhole(), whole);
            if (whole)
                QCOMPARE(bytesOf(pair.whole()), md5Of(bytes, 0, total));
            setFlacPlainPaths(false);
        }
    }
};

QTEST_GUILESS_MAIN(TestMd5Pair)
#include "test_md5_pair.moc"
