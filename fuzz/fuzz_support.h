// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: the input's two forms, and libFLAC's decode of
// bytes in memory, the judge the program's own frame code is held to.
//
// An input is a FLAC stream ("fLaC", metadata blocks, frames) taken as it
// is, or, starting "fLaX" in place of "fLaC", one whose frames are records
// of a 16-bit big-endian length and the frame's bytes, whose CRC-8 and CRC-16
// are set right before use: mutations then reach the subframes instead of
// stopping at a CRC.

#include "core/flac/format/flac_frame.h"

#include <FLAC/stream_decoder.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzzing {

using Bytes = std::vector<uint8_t>;

[[noreturn]] inline void fault(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// The stream's format from its STREAMINFO, and where its frames start.
struct Stream
{
    Bytes bytes;           // the stream as the program reads it
    std::size_t audio = 0; // first byte of the first frame
    unsigned channels = 0; // 1..8
    unsigned bits = 0;     // 4..32
    unsigned rate = 0;
    std::vector<std::pair<std::size_t, std::size_t>> records; // frames (at, size), "fLaX" form
};

inline unsigned bitsAt(const uint8_t *p, unsigned from, unsigned count)
{
    unsigned value = 0;
    for (unsigned i = from; i < from + count; ++i)
        value = (value << 1) | ((p[i / 8] >> (7 - i % 8)) & 1);
    return value;
}

// Sets a frame's CRC-8 and CRC-16 right, where its header can be laid out.
inline void fixCrcs(uint8_t *frame, std::size_t size)
{
    tessaline::FlacFrameHeader header;
    if (size < 6)
        return;
    tessaline::parseFlacFrameHeader(frame, size, &header);
    if (header.length < 2 || header.length + 2 > size)
        return;
    frame[header.length - 1] = tessaline::flacCrc8(frame, header.length - 1);
    const uint16_t crc = tessaline::flacCrc16(frame, size - 2);
    frame[size - 2] = uint8_t(crc >> 8);
    frame[size - 1] = uint8_t(crc);
}

// False when the input is neither form or its STREAMINFO is not one.
inline bool readStream(const uint8_t *data, std::size_t size, Stream *stream)
{
    if (size < 8 + 34 || std::memcmp(data, "fLa", 3) != 0 || (data[3] != 'C' && data[3] != 'X'))
        return false;
    const bool records = data[3] == 'X';
    if ((data[4] & 0x7F) != 0 || data[5] != 0 || data[6] != 0 || data[7] != 34)
        return false;
    const uint8_t *info = data + 8;
    stream->rate = bitsAt(info, 80, 20);
    stream->channels = bitsAt(info, 100, 3) + 1;
    stream->bits = bitsAt(info, 103, 5) + 1;
    if (stream->rate == 0 || stream->bits < 4)
        return false;
    std::size_t at = 4;
    for (bool last = false; !last;) {
        if (at + 4 > size)
            return false;
        last = data[at] & 0x80;
        at += 4 +
              ((std::size_t(data[at + 1]) << 16) | (std::size_t(data[at + 2]) << 8) | data[at + 3]);
    }
    if (at > size)
        return false;
    stream->audio = at;
    stream->bytes.assign(data, data + at);
    stream->bytes[3] = 'C';
    if (!records) {
        stream->bytes.insert(stream->bytes.end(), data + at, data + size);
        return true;
    }
    while (at + 2 <= size) {
        const std::size_t length =
            std::min<std::size_t>((data[at] << 8) | data[at + 1], size - at - 2);
        at += 2;
        const std::size_t start = stream->bytes.size();
        stream->bytes.insert(stream->bytes.end(), data + at, data + at + length);
        fixCrcs(stream->bytes.data() + start, length);
        stream->records.emplace_back(start, length);
        at += length;
    }
    return true;
}

// The 34 bytes of a STREAMINFO for `channels` x `bits` at `rate`: any block
// size, no length, no MD5.
inline std::array<uint8_t, 34> streamInfo(unsigned channels, unsigned bits, unsigned rate)
{
    std::array<uint8_t, 34> info{};
    info[0] = 0, info[1] = 16;      // smallest block
    info[2] = 0xFF, info[3] = 0xFF; // largest
    info[10] = uint8_t(rate >> 12);
    info[11] = uint8_t(rate >> 4);
    info[12] = uint8_t(((rate & 0x0F) << 4) | ((channels - 1) << 1) | ((bits - 1) >> 4));
    info[13] = uint8_t(((bits - 1) & 0x0F) << 4);
    return info;
}

// libFLAC's decode of a stream in memory: the samples of every frame as the
// bytes FLAC's MD5 covers (the stream's width), or failed on any error. The
// bytes are offered as a file is (tell, seek, length, end), as `flac -t`
// reads them: given nothing but reads, libFLAC drops a last frame whose
// subframes run past the end without a word (it cannot go back to look for
// a frame after its sync code), and the judge would call a stream without a
// single good frame sound.
struct LibFlacDecode
{
    bool ok = false;
    unsigned frames = 0;
    Bytes audio;
    int error = -1;              // the first error libFLAC reported
    std::size_t beforeError = 0; // bytes of `audio` written before it
};

inline LibFlacDecode decodeWithLibFlac(const uint8_t *data, std::size_t size, unsigned width)
{
    struct Context
    {
        const uint8_t *data;
        std::size_t size, at;
        unsigned width;
        bool error = false;
        LibFlacDecode result;
    } c{data, size, 0, width, false, {}};
    auto read = [](const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes, void *context) {
        auto *c = static_cast<Context *>(context);
        const std::size_t n = std::min(*bytes, c->size - c->at);
        std::memcpy(buffer, c->data + c->at, n);
        c->at += n;
        *bytes = n;
        return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                 : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    auto seek = [](const FLAC__StreamDecoder *, FLAC__uint64 to, void *context) {
        auto *c = static_cast<Context *>(context);
        if (to > c->size)
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        c->at = std::size_t(to);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    };
    auto tell = [](const FLAC__StreamDecoder *, FLAC__uint64 *at, void *context) {
        *at = static_cast<Context *>(context)->at;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    };
    auto length = [](const FLAC__StreamDecoder *, FLAC__uint64 *size, void *context) {
        *size = static_cast<Context *>(context)->size;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    };
    auto end = [](const FLAC__StreamDecoder *, void *context) -> FLAC__bool {
        auto *c = static_cast<Context *>(context);
        return c->at >= c->size;
    };
    auto write = [](const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                    const FLAC__int32 *const planes[], void *context) {
        auto *c = static_cast<Context *>(context);
        ++c->result.frames;
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned ch = 0; ch < frame->header.channels; ++ch)
                for (unsigned b = 0; b < c->width; ++b)
                    c->result.audio.push_back(uint8_t(uint32_t(planes[ch][i]) >> (8 * b)));
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto error = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status,
                    void *context) {
        auto *c = static_cast<Context *>(context);
        if (!c->error) {
            c->result.error = int(status);
            c->result.beforeError = c->result.audio.size();
        }
        c->error = true;
    };
    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_stream(decoder, read, seek, tell, length, end, write, nullptr,
                                         error, &c) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        c.result.ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) && !c.error;
    if (!c.error)
        c.result.beforeError = c.result.audio.size();
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return c.result;
}

// One frame on its own, decoded by libFLAC after a STREAMINFO of the format.
inline LibFlacDecode decodeFrameWithLibFlac(const uint8_t *frame, std::size_t size,
                                            unsigned channels, unsigned bits, unsigned rate)
{
    Bytes stream = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    const std::array<uint8_t, 34> info = streamInfo(channels, bits, rate);
    stream.insert(stream.end(), info.begin(), info.end());
    stream.insert(stream.end(), frame, frame + size);
    return decodeWithLibFlac(stream.data(), stream.size(), (bits + 7) / 8);
}

} // namespace fuzzing
