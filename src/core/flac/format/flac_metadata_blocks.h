// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/format.h>
#include <cstdint>
#include <vector>

namespace tessaline {

// Appends the block (VORBIS_COMMENT, PICTURE or APPLICATION) as it is stored
// in a file: header, then data. False for another type or a block too large.
bool appendFlacBlock(const FLAC__StreamMetadata *block, bool last, std::vector<uint8_t> &out);

// Appends a block header: last flag, type and 24-bit length.
void appendBlockHeader(unsigned type, bool last, std::size_t length, std::vector<uint8_t> &out);

} // namespace tessaline
