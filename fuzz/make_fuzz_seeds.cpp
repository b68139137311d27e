// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed inputs: small streams from libFLAC's encoder
// in every shape the frame code meets (bit depths 4 to 32, one to eight
// channels, block sizes from 16 up, fixed and linear predictors up to order
// 32, stereo coded apart or decorrelated, silence, noise and wasted bits,
// frames numbered by frame or by sample),
// each as a stream and in the "fLaX" form of fuzz_support.h.
//
//   make_fuzz_seeds FOLDER RATE SAMPLES
//
// RATE: the streams' sample rate (the copy cut's seeds use a low one, so that
// a short stream makes several one-second pieces).

#include "fuzz_support.h"

#include "core/flac/decode/md5_pair.h"
#include "flac_frame_encoder.h"

#include <cmath>
#include <random>
#include <string>

using fuzzing::Bytes;
using tessaline::appendVariableFrame;
using tessaline::FlacFrameInfo;
using tessaline::readFlacFrameHeader;

namespace {

enum class Signal { Music, Silence, Noise, LowBitsOff };

std::vector<FLAC__int32> makeSamples(unsigned channels, unsigned bits, unsigned samples,
                                     Signal signal, unsigned seed)
{
    std::vector<FLAC__int32> pcm(std::size_t(samples) * channels);
    std::mt19937 random(seed);
    const double full = std::ldexp(1.0, int(bits) - 1) - 1;
    for (unsigned i = 0; i < samples; ++i)
        for (unsigned c = 0; c < channels; ++c) {
            const double t = i / 4000.0;
            double v = std::uniform_real_distribution<double>(-1, 1)(random);
            if (signal == Signal::Silence)
                v = i < samples / 2 ? 0 : 0.5 * std::sin(2 * M_PI * 40 * t);
            else if (signal != Signal::Noise)
                v = 0.4 * std::sin(2 * M_PI * (20 + 3 * c) * t) +
                    0.3 * std::sin(2 * M_PI * 57 * t + c) + 0.02 * v;
            auto sample = FLAC__int32(std::lround(v * full));
            if (signal == Signal::LowBitsOff)
                sample &= ~FLAC__int32(7);
            pcm[std::size_t(i) * channels + c] = sample;
        }
    return pcm;
}

bool writeFile(const std::string &path, const Bytes &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER RATE SAMPLES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const unsigned rate = unsigned(std::atoi(argv[2]));
    const unsigned total = unsigned(std::atoi(argv[3]));
    struct Shape
    {
        unsigned channels, bits, blockSize;
        int level;
        unsigned maxOrder;
        bool midSide;
        Signal signal;
    };
    const std::vector<Shape> shapes = {
        {2, 16, 1152, 5, 0, true, Signal::Music},     {2, 16, 4096, 0, 0, true, Signal::Music},
        {2, 16, 576, 8, 32, true, Signal::Music},     {2, 16, 1152, 8, 0, false, Signal::Music},
        {2, 16, 192, 5, 0, true, Signal::Silence},    {2, 16, 1152, 5, 0, true, Signal::LowBitsOff},
        {2, 16, 16, 5, 0, true, Signal::Music},       {2, 16, 1000, 5, 0, true, Signal::Music},
        {2, 24, 1152, 8, 0, true, Signal::Music},     {1, 24, 1152, 5, 0, true, Signal::Noise},
        {6, 20, 1152, 5, 0, true, Signal::Music},     {8, 16, 576, 5, 0, true, Signal::Music},
        {3, 12, 576, 5, 0, true, Signal::Music},      {2, 12, 1152, 8, 0, true, Signal::Music},
        {1, 8, 1152, 8, 32, true, Signal::Music},     {1, 4, 576, 5, 0, true, Signal::Music},
        {2, 32, 1152, 5, 0, true, Signal::Music},     {1, 16, 4608, 8, 12, true, Signal::Music},
        {2, 20, 256, 5, 0, true, Signal::LowBitsOff}, {2, 8, 2048, 3, 0, true, Signal::Noise},
    };
    int n = 0;
    for (const Shape &shape : shapes) {
        fixtures::FrameEncoding e;
        e.channels = shape.channels;
        e.bits = shape.bits;
        e.blockSize = shape.blockSize;
        e.level = shape.level;
        e.maxLpcOrder = shape.maxOrder;
        e.midSide = shape.midSide;
        e.rate = rate;
        e.subset = false;
        const std::vector<FLAC__int32> pcm =
            makeSamples(shape.channels, shape.bits, total, shape.signal, unsigned(n));
        const std::vector<fixtures::FrameBytes> frames = fixtures::encodeFlacFrames(pcm, e);
        if (frames.empty()) {
            std::fprintf(stderr, "make_fuzz_seeds: libFLAC made no frames for shape %d\n", n);
            return 1;
        }
        std::array<uint8_t, 34> info = fuzzing::streamInfo(shape.channels, shape.bits, rate);
        info[13] = uint8_t((info[13] & 0xF0) | ((uint64_t(total) >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            info[14 + i] = uint8_t(total >> (24 - 8 * i));
        // The MD5 of the audio, as an encoder writes it.
        const unsigned width = (shape.bits + 7) / 8;
        Bytes audio;
        for (const FLAC__int32 sample : pcm)
            for (unsigned b = 0; b < width; ++b)
                audio.push_back(uint8_t(uint32_t(sample) >> (8 * b)));
        tessaline::Md5Pair md5(false);
        md5.addData(audio.data(), audio.size());
        const tessaline::Md5Pair::Digest digest = md5.takePart();
        std::copy(digest.begin(), digest.end(), info.begin() + 18);

        Bytes stream = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
        stream.insert(stream.end(), info.begin(), info.end());
        Bytes records = stream;
        records[3] = 'X';
        // Every third stream numbers its frames by sample, as a stream of
        // variable block size does (and the copy cutter's pieces are).
        const bool bySample = n % 3 == 2;
        uint64_t first = 0;
        for (fixtures::FrameBytes frame : frames) {
            if (bySample) {
                FlacFrameInfo header;
                Bytes renumbered;
                if (!readFlacFrameHeader(frame.data(), frame.size(), &header) ||
                    !appendVariableFrame(frame.data(), frame.size(), first, renumbered))
                    return 1;
                first += header.blockSize;
                frame = renumbered;
            }
            stream.insert(stream.end(), frame.begin(), frame.end());
            records.push_back(uint8_t(frame.size() >> 8));
            records.push_back(uint8_t(frame.size()));
            records.insert(records.end(), frame.begin(), frame.end());
        }
        const std::string name = folder + "/seed-" + std::to_string(n) + "-" +
                                 std::to_string(shape.channels) + "ch-" +
                                 std::to_string(shape.bits) + "bit";
        // Frames longer than a record holds are left out of that form.
        bool fits = true;
        for (const fixtures::FrameBytes &frame : frames)
            fits = fits && frame.size() < 65536;
        if (!writeFile(name + ".flac", stream) || (fits && !writeFile(name + ".flax", records))) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
        ++n;
    }
    std::printf("%d streams in %s\n", n, folder.c_str());
    return 0;
}
