// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <FLAC/stream_decoder.h>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace tessaline {

// The data of a STREAMINFO block as stored (34 bytes).
using FlacStreamInfoBytes = std::array<uint8_t, 34>;

// Decodes runs of a stream's frames handed over as bytes: libFLAC is given the
// input's STREAMINFO (its length and MD5 hidden), then the frames of each run
// on their own, so that a run never joins up with the one before. One
// instance per thread.
class FlacRunDecoder
{
public:
    explicit FlacRunDecoder(const FlacStreamInfoBytes &streamInfo);
    ~FlacRunDecoder();
    FlacRunDecoder(const FlacRunDecoder &) = delete;
    FlacRunDecoder &operator=(const FlacRunDecoder &) = delete;

    // Called for every frame decoded, a plane per channel; false stops, and
    // the run fails.
    using FrameSink = std::function<bool(const FLAC__int32 *const planes[], unsigned samples)>;
    // Decodes whole frames that follow each other in the stream: Damaged
    // unless every byte made frames without an error.
    Failure decode(const uint8_t *bytes, std::size_t size, const FrameSink &sink);

private:
    Failure start();
    void fail(const QString &reason);
    static FLAC__StreamDecoderReadStatus
    readCallback(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes, void *data);
    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder *,
                                                        const FLAC__Frame *frame,
                                                        const FLAC__int32 *const buffer[],
                                                        void *data);
    static void errorCallback(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status,
                              void *data);

    std::array<uint8_t, 42> m_header{}; // "fLaC" and the STREAMINFO block
    FLAC__StreamDecoder *m_decoder = nullptr;
    const uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_read = 0;
    const FrameSink *m_sink = nullptr;
    unsigned m_channels = 0;
    unsigned m_bitsPerSample = 0;
    Failure m_failure; // of the run being decoded
};

} // namespace tessaline
