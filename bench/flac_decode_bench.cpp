// Decodes every frame of a FLAC file held in memory, the copy cutter's fast
// way (into the bytes FLAC's MD5 covers) and with libFLAC (into its planes
// only), and prints the time of each. Both must give the same samples
// (checked by their MD5). No file is written.
//
//   flac_decode_bench FILE.flac [ROUNDS [fast]]   default 3 rounds, the best kept;
//                                                 "fast" leaves libFLAC out

#include "core/flac/flac_cutter.h"
#include "core/flac/flac_frame_decoder.h"
#include "core/flac/flac_frame_scanner.h"
#include "core/flac/flac_run_decoder.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace tessaline;

namespace {

struct Frames
{
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sizes;
    quint64 samples = 0;
};

// The file's frames, after "fLaC" and its metadata blocks.
bool readFrames(const char *path, const FlacStreamInfo &info, FlacStreamInfoBytes *streamInfo,
                Frames *frames)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1 << 20);
    if (!head.startsWith("fLaC"))
        return false;
    qint64 at = 4;
    for (bool last = false; !last && at + 4 <= head.size();) {
        const auto *block = reinterpret_cast<const uint8_t *>(head.constData() + at);
        last = block[0] & 0x80;
        if ((block[0] & 0x7F) == 0)
            std::copy(block + 4, block + 4 + 34, streamInfo->begin());
        at += 4 + ((block[1] << 16) | (block[2] << 8) | block[3]);
    }
    const int fd = ::open(path, O_RDONLY);
    ::lseek(fd, at, SEEK_SET); // the scanner reads on from where the file stands
    // A frame that ends in zeros may end before them: decoding tells.
    FlacRunDecoder check(*streamInfo);
    const auto decodes = [&check](const uint8_t *frame, std::size_t size, unsigned samples) {
        unsigned decoded = 0;
        return check.decode(frame, size, [&decoded](const FLAC__int32 *const[], unsigned count) {
            decoded += count;
            return true;
        }) && decoded == samples;
    };
    FlacFrameScanner scanner(fd, at, file.size(), info, decodes);
    FlacFrameScanner::Frame frame;
    FlacFrameScanner::Next next;
    while ((next = scanner.next(&frame)) == FlacFrameScanner::Next::Frame) {
        frames->bytes.insert(frames->bytes.end(), frame.bytes, frame.bytes + frame.size);
        frames->sizes.push_back(uint32_t(frame.size));
        frames->samples += frame.samples;
    }
    ::close(fd);
    if (next != FlacFrameScanner::Next::End)
        std::fprintf(stderr, "%s\n", qPrintable(scanner.error()));
    return next == FlacFrameScanner::Next::End;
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
    const FlacStreamInfo info = readFlacStreamInfo(QString::fromLocal8Bit(argv[1]));
    FlacStreamInfoBytes streamInfo{};
    Frames frames;
    if (!info.valid || !readFrames(argv[1], info, &streamInfo, &frames)) {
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
        std::size_t written = 0;
        const uint8_t *frame = frames.bytes.data();
        for (std::size_t i = 0; i < frames.sizes.size(); i += 2) {
            const uint32_t size = frames.sizes[i];
            if (i + 1 < frames.sizes.size()) {
                const uint32_t next = frames.sizes[i + 1];
                written += fast.decodeTwo(frame, size, frame + size, next, audio.data() + written,
                                          audio.size() - written) *
                           sampleBytes;
                frame += size + next;
            } else {
                written +=
                    fast.decode(frame, size, audio.data() + written, audio.size() - written) *
                    sampleBytes;
            }
        }
        best[0] = std::min(best[0], double(timer.nsecsElapsed()) / 1e9);
        digest[0] = written == audio.size()
                        ? QCryptographicHash::hash(audio, QCryptographicHash::Md5)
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
        written = 0;
        libFlac.decode(frames.bytes.data(), frames.bytes.size(),
                       [&](const FLAC__int32 *const planes[], unsigned samples) {
                           for (unsigned i = 0; i < samples; ++i)
                               for (unsigned c = 0; c < info.channels; ++c)
                                   for (std::size_t b = 0; b < sampleBytes / info.channels; ++b)
                                       audio[written++] = uint8_t(planes[c][i] >> (8 * b));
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
