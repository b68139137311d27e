// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaline {

// CRC-8 of a frame header (polynomial 0x07, initial value 0).
uint8_t flacCrc8(const uint8_t *data, std::size_t size);
// CRC-16 of a frame (polynomial 0x8005, initial value 0).
uint16_t flacCrc16(const uint8_t *data, std::size_t size, uint16_t crc = 0);
// The CRC-16 of `prefix` followed by `suffixBytes` bytes whose own CRC-16 is
// known: lets a frame's CRC follow a new header without a pass over its data.
uint16_t flacCrc16Shifted(uint16_t crc, uint64_t suffixBytes);

// The first sample (or frame) number in FLAC's UTF-8-like coding; returns
// the bytes written (1..7), 0 when the number needs more than 36 bits.
std::size_t encodeFlacNumber(uint64_t number, uint8_t *out);

struct FlacFrameHeader
{
    std::size_t length = 0;   // bytes, CRC-8 included
    std::size_t numberAt = 0; // where the coded number starts
    std::size_t numberLength = 0;
};

// Reads the layout of the frame header at `frame`; false when it is not one.
bool parseFlacFrameHeader(const uint8_t *frame, std::size_t size, FlacFrameHeader *header);

// What a frame header says.
struct FlacFrameInfo
{
    std::size_t length = 0;      // bytes, CRC-8 included
    bool sampleNumbered = false; // variable block size: the number counts samples
    uint64_t number = 0;         // first sample, or frame number
    unsigned blockSize = 0;      // samples per channel
    unsigned channels = 0;
    unsigned bitsPerSample = 0; // 0: the stream's
    unsigned sampleRate = 0;    // 0: the stream's
};

// Reads the frame header at `frame` (`size` bytes at hand): false unless it
// starts with a sync code, holds no reserved value and its CRC-8 matches.
bool readFlacFrameHeader(const uint8_t *frame, std::size_t size, FlacFrameInfo *info);
// The longest header a frame can have, CRC-8 included.
constexpr std::size_t MaxFlacFrameHeader = 16;

// Appends `frame` (a whole frame, CRC-16 included) to `out` as a frame of a
// variable-blocksize stream starting at sample `firstSample`: new header,
// CRC-8 and CRC-16, the audio bytes untouched. False when the frame cannot
// be read or the number cannot be coded.
bool appendVariableFrame(const uint8_t *frame, std::size_t size, uint64_t firstSample,
                         std::vector<uint8_t> &out);

} // namespace tessaline
