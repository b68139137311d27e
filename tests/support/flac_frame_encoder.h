// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FLAC frames from libFLAC's encoder, one per entry, with the settings the
// frame code's tests need. Needs no Qt: the tests built for other processors
// use it too.

#include <FLAC/stream_encoder.h>
#include <cstdint>
#include <vector>

namespace fixtures {

// How encodeFlacFrames() sets libFLAC's encoder.
struct FrameEncoding
{
    unsigned channels = 2;
    unsigned bits = 16;
    unsigned blockSize = 4096;
    int level = 5;
    unsigned maxLpcOrder = 0; // 0: the level's
    bool exhaustive = false;  // exhaustive model and coefficient precision searches
    bool midSide = true;      // stereo decorrelation tried (stereo only)
    unsigned rate = 44100;
    bool subset = true; // false: orders and block sizes beyond the streamable subset
};

using FrameBytes = std::vector<uint8_t>;

// The frames libFLAC writes for the interleaved samples `pcm`.
inline std::vector<FrameBytes> encodeFlacFrames(const std::vector<FLAC__int32> &pcm,
                                                const FrameEncoding &e)
{
    std::vector<FrameBytes> frames;
    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, e.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, e.bits);
    FLAC__stream_encoder_set_sample_rate(encoder, e.rate);
    FLAC__stream_encoder_set_compression_level(encoder, unsigned(e.level));
    FLAC__stream_encoder_set_blocksize(encoder, e.blockSize);
    FLAC__stream_encoder_set_streamable_subset(encoder, e.subset);
    if (e.maxLpcOrder)
        FLAC__stream_encoder_set_max_lpc_order(encoder, e.maxLpcOrder);
    if (e.exhaustive) {
        FLAC__stream_encoder_set_do_exhaustive_model_search(encoder, true);
        FLAC__stream_encoder_set_do_qlp_coeff_prec_search(encoder, true);
    }
    if (e.channels == 2 && !e.midSide)
        FLAC__stream_encoder_set_do_mid_side_stereo(encoder, false);
    auto write = [](const FLAC__StreamEncoder *, const FLAC__byte buffer[], size_t bytes,
                    uint32_t samples, uint32_t, void *data) {
        if (samples > 0) // one whole frame per call; metadata comes with 0
            static_cast<std::vector<FrameBytes> *>(data)->emplace_back(buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    if (FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &frames) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        FLAC__stream_encoder_process_interleaved(encoder, pcm.data(),
                                                 unsigned(pcm.size() / e.channels));
        FLAC__stream_encoder_finish(encoder);
    }
    FLAC__stream_encoder_delete(encoder);
    return frames;
}

} // namespace fixtures
