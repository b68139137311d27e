// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes every frame of a FLAC file held in memory, the copy cutter's fast
// way (into the bytes FLAC's MD5 covers) and with libFLAC (into its planes
// only), and prints the time of each. Both must give the same samples
// (checked by their MD5). No file is written.
//
//   flac_decode_bench FILE.flac [ROUNDS [fast]]   default 3 rounds, the best kept;
//                                                 "fast" leaves libFLAC out

#include "core/flac/copy/flac_copy_reader.h"
#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/decode/flac_md5_bytes.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tessaline;

namespace {

struct Frames
{
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sizes;
    quint64 samples = 0;
};

// The file's frames as the copy cutter reads them.
bool readFrames(const QString &path, const FlacHeader &header, FlacStreamInfoBytes *streamInfo,
                Frames *frames)
{
    FlacCopyReader reader(header, nullptr);
    if (const Failure opened = reader.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.text));
        return false;
    }
    *streamInfo = reader.streamInfo();
    const auto keep = [frames](const uint8_t *bytes, std::size_t size, quint64, unsigned samples) {
        frames->bytes.insert(frames->bytes.end(), bytes, bytes + size);
        frames->sizes.push_back(uint32_t(size));
        frames->samples += samples;
        return true;
    };
    const FlacCopyReader::Reading reading = reader.readAll(keep);
    if (reading.end != FlacCopyReader::End::Complete) {
        std::fprintf(stderr, "%s\n", qPrintable(reading.failure.text));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: flac_decode_bench FILE.flac [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool fastOnly = argc > 3 && std::strcmp(argv[3], "fast") == 0;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const FlacHeader header = readFlacHeader(path);
    const FlacStreamInfo &info = header.info;
    FlacStreamInfoBytes streamInfo{};
    Frames frames;
    if (!info.valid || !readFrames(path, header, &streamInfo, &frames)) {
        std::fprintf(stderr, "flac_decode_bench: cannot read the frames of %s\n", argv[1]);
        return 1;
    }
    const std::size_t sampleBytes = std::size_t(info.channels) * ((info.bitsPerSample + 7) / 8);
    std::vector<uint8_t> audio(frames.samples * sampleBytes);
    const double seconds = double(frames.samples) / info.sampleRate;

    double best[2] = {1e9, 1e9};
    QByteArray digest[2];
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        FlacFrameDecoder fast(info.channels, info.bitsPerSample);
        const bool taken = fast.decodeFrames(frames.bytes.data(), frames.sizes.data(),
                                             frames.sizes.size(), audio.data(), audio.size());
        best[0] = std::min(best[0], double(timer.nsecsElapsed()) / 1e9);
        digest[0] = taken ? QCryptographicHash::hash(audio, QCryptographicHash::Md5)
                          : QByteArray("left to libFLAC");

        if (fastOnly)
            continue;
        // libFLAC timed alone, handing its planes to nobody; then once more,
        // untimed, for the bytes.
        timer.start();
        FlacRunDecoder libFlac(streamInfo);
        libFlac.decode(frames.bytes.data(), frames.bytes.size(),
                       [](const FLAC__int32 *const[], unsigned) { return true; });
        best[1] = std::min(best[1], double(timer.nsecsElapsed()) / 1e9);
        uint8_t *out = audio.data();
        libFlac.decode(frames.bytes.data(), frames.bytes.size(),
                       [&](const FLAC__int32 *const planes[], unsigned samples) {
                           writeMd5Bytes(planes, info.channels, samples,
                                         (info.bitsPerSample + 7) / 8, out);
                           out += samples * sampleBytes;
                           return true;
                       });
        digest[1] = QCryptographicHash::hash(audio, QCryptographicHash::Md5);
    }
    std::printf("%.0f s of audio, %zu frames\n", seconds, frames.sizes.size());
    std::printf("fast     %.3f s  (%.0fx real time)  %s\n", best[0], seconds / best[0],
                digest[0].toHex().constData());
    std::printf("libFLAC  %.3f s  (%.0fx real time)  %s\n", best[1], seconds / best[1],
                digest[1].toHex().constData());
    return fastOnly || digest[0] == digest[1] ? 0 : 1;
}
