// SPDX-License-Identifier: GPL-3.0-or-later
// The copy cutter's frame scanner and frame decoder against libFLAC on the
// same bytes. For every frame the scanner hands out, and every record of an
// input in the "fLaX" form (fuzz_support.h):
// - a frame the own decoder takes decodes to exactly libFLAC's samples, with
//   the plain paths as with the vector ones, alone and paired with the next;
// - a frame it declines costs nothing: the cutter hands it to libFLAC, which
//   is then the judge.
// A frame the scanner hands out has both CRCs right: libFLAC must find it a
// frame of the same length. Any difference aborts.

#include "fuzz_support.h"

#include "core/flac/copy/flac_frame_scanner.h"
#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/format/flac_cpu.h"
#include "core/flac/format/flac_stream_info.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace tessaline;
using fuzzing::Bytes;

namespace {

struct Decoded
{
    unsigned samples = 0;
    Bytes audio;
};

Decoded ownDecode(FlacFrameDecoder &decoder, const uint8_t *frame, std::size_t size)
{
    Decoded d;
    // An exact copy on the heap: the address sanitizer sees a read past it.
    const Bytes copy(frame, frame + size);
    FlacFrameInfo header;
    if (!readFlacFrameHeader(frame, size, &header))
        header.blockSize = 16;
    d.audio.resize(std::size_t(header.blockSize) * decoder.sampleBytes());
    d.samples = decoder.decode(copy.data(), copy.size(), d.audio.data(), d.audio.size());
    d.audio.resize(std::size_t(d.samples) * decoder.sampleBytes());
    return d;
}

// One frame both ways; returns what the own decoder gave.
Decoded checkFrame(const fuzzing::Stream &s, const uint8_t *frame, std::size_t size)
{
    FlacFrameDecoder decoder(s.channels, s.bits);
    setFlacPlainPaths(false);
    const Decoded fast = ownDecode(decoder, frame, size);
    setFlacPlainPaths(true);
    const Decoded plain = ownDecode(decoder, frame, size);
    setFlacPlainPaths(false);
    if (fast.samples != plain.samples || fast.audio != plain.audio)
        fuzzing::fault("the plain paths decode a frame otherwise than the vector ones");
    if (fast.samples == 0)
        return fast;
    const fuzzing::LibFlacDecode judge =
        fuzzing::decodeFrameWithLibFlac(frame, size, s.channels, s.bits, s.rate);
    if (!judge.ok || judge.frames != 1) {
        std::fprintf(stderr, "libFLAC: %u frame(s), error %d; the frame (%zu bytes):", judge.frames,
                     judge.error, size);
        for (std::size_t i = 0; i < size; ++i)
            std::fprintf(stderr, " %02x", frame[i]);
        std::fprintf(stderr, "\n");
        fuzzing::fault("the own decoder takes a frame that libFLAC rejects");
    }
    if (judge.audio != fast.audio)
        fuzzing::fault("the own decoder's samples differ from libFLAC's");
    return fast;
}

// Two frames that follow each other, decoded side by side: as one by one.
void checkPair(const fuzzing::Stream &s, const uint8_t *a, std::size_t aSize, const Decoded &first,
               const uint8_t *b, std::size_t bSize, const Decoded &second)
{
    FlacFrameDecoder decoder(s.channels, s.bits);
    const Bytes one(a, a + aSize), two(b, b + bSize);
    Bytes out(first.audio.size() + second.audio.size() + 64);
    for (const bool plain : {false, true}) {
        setFlacPlainPaths(plain);
        const unsigned samples = decoder.decodeTwo(one.data(), one.size(), two.data(), two.size(),
                                                   out.data(), out.size());
        const bool both = first.samples && second.samples;
        if ((samples != 0) != both)
            fuzzing::fault("two frames side by side are taken otherwise than one by one");
        if (samples == 0)
            continue;
        Bytes expected = first.audio;
        expected.insert(expected.end(), second.audio.begin(), second.audio.end());
        if (samples != first.samples + second.samples ||
            !std::equal(expected.begin(), expected.end(), out.begin()))
            fuzzing::fault("two frames side by side decode otherwise than one by one");
    }
    setFlacPlainPaths(false);
}

// The frames the scanner finds in the stream, each checked.
void scan(const fuzzing::Stream &s)
{
    const int fd = memfd_create("stream", 0);
    if (fd < 0)
        return;
    if (write(fd, s.bytes.data(), s.bytes.size()) != ssize_t(s.bytes.size())) {
        close(fd);
        return;
    }
    FlacStreamInfo info;
    info.valid = true;
    info.sampleRate = s.rate;
    info.channels = s.channels;
    info.bitsPerSample = s.bits;
    info.totalSamples = fuzzing::bitsAt(s.bytes.data() + 8, 108, 4) * (uint64_t(1) << 32) +
                        fuzzing::bitsAt(s.bytes.data() + 8, 112, 32);
    // As the copy reader asks it: libFLAC decodes the bytes to one frame.
    const auto decodes = [&s](const uint8_t *frame, std::size_t size, unsigned samples) {
        const fuzzing::LibFlacDecode d =
            fuzzing::decodeFrameWithLibFlac(frame, size, s.channels, s.bits, s.rate);
        return d.ok && d.frames == 1 &&
               d.audio.size() == std::size_t(samples) * s.channels * ((s.bits + 7) / 8);
    };
    lseek(fd, 0, SEEK_SET);
    FlacFrameScanner scanner(fd, qint64(s.audio), qint64(s.bytes.size()), info,
                             fuzzing::bitsAt(s.bytes.data() + 8, 0, 16),
                             fuzzing::bitsAt(s.bytes.data() + 8, 16, 16), decodes);
    FlacFrameScanner::Frame frame;
    Bytes previous;
    Decoded previousDecoded;
    for (int count = 0; count < 64 && scanner.next(&frame) == FlacFrameScanner::Next::Frame;
         ++count) {
        FlacFrameInfo header;
        if (!readFlacFrameHeader(frame.bytes, frame.size, &header) ||
            header.blockSize != frame.samples || flacCrc16(frame.bytes, frame.size) != 0)
            fuzzing::fault("the scanner hands out a frame whose header or CRC-16 is wrong");
        const Bytes bytes(frame.bytes, frame.bytes + frame.size);
        const Decoded decoded = checkFrame(s, bytes.data(), bytes.size());
        if (!previous.empty())
            checkPair(s, previous.data(), previous.size(), previousDecoded, bytes.data(),
                      bytes.size(), decoded);
        previous = bytes;
        previousDecoded = decoded;
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzing::Stream s;
    if (!fuzzing::readStream(data, size, &s) || s.channels > 8)
        return 0;
    Decoded previous;
    std::pair<std::size_t, std::size_t> previousRecord{0, 0};
    for (const auto &[at, length] : s.records) {
        const Decoded decoded = checkFrame(s, s.bytes.data() + at, length);
        if (previousRecord.second)
            checkPair(s, s.bytes.data() + previousRecord.first, previousRecord.second, previous,
                      s.bytes.data() + at, length, decoded);
        previous = decoded;
        previousRecord = {at, length};
    }
    scan(s);
    return 0;
}
