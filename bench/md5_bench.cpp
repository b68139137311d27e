// SPDX-License-Identifier: GPL-3.0-or-later
// Hashes the same bytes four ways and prints the time of each: the digests of
// the copy cutter's audio side by side in one pass (a piece's and the whole
// input's), one of them alone, two in turn, and Qt's MD5 for comparison.
//
//   md5_bench [MEGABYTES]     default 512

#include "core/flac/decode/md5_pair.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tessaline;

namespace {

constexpr std::size_t Chunk = std::size_t(1) << 20;
// Where the digests go, so that they are made.
volatile uint8_t digestSink = 0;

double secondsToHash(const std::vector<uint8_t> &bytes, bool whole)
{
    QElapsedTimer timer;
    timer.start();
    Md5Pair md5(whole);
    for (std::size_t at = 0; at < bytes.size(); at += Chunk)
        md5.addData(bytes.data() + at, std::min(Chunk, bytes.size() - at));
    const Md5Pair::Digest part = md5.takePart();
    const Md5Pair::Digest all = whole ? md5.whole() : Md5Pair::Digest{};
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    digestSink = uint8_t(part[0] ^ all[0]);
    return seconds;
}

double secondsWithQt(const std::vector<uint8_t> &bytes)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())),
        QCryptographicHash::Md5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return digest.isEmpty() ? 0 : seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 512;
    if (megabytes <= 0) {
        std::fprintf(stderr, "md5_bench: give the megabytes to hash, e.g. 512\n");
        return 2;
    }
    std::vector<uint8_t> bytes(std::size_t(megabytes) * Chunk);
    uint32_t state = 1;
    for (uint8_t &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    const double both = secondsToHash(bytes, true);
    const double one = secondsToHash(bytes, false);
    const double qt = secondsWithQt(bytes);
    std::printf("%ld MB\n", megabytes);
    std::printf("piece and whole side by side  %6.2f s  (%.2f x one alone)\n", both, both / one);
    std::printf("one digest alone              %6.2f s\n", one);
    std::printf("two digests in turn           %6.2f s\n", 2 * one);
    std::printf("Qt's MD5, one digest          %6.2f s\n", qt);
    return 0;
}
