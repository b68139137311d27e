// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/format/flac_stream_info.h"

#include <QString>

namespace tessaline {

// A frame's format as its header gives it; 0 for a rate or a sample size
// that the header leaves to STREAMINFO.
struct FrameFormat
{
    unsigned sampleRate = 0;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
};

// Why a frame cannot be the stream's audio: its sample rate, channels or bits
// per sample differ from what STREAMINFO says, both values named ("its
// frames are 44100 Hz, its header says 48000 Hz"). Both ways of cutting
// refuse such a file with these words, as no piece could play right. Empty
// when the frame fits.
QString frameFormatMismatch(const FrameFormat &frame, const FlacStreamInfo &stream);

} // namespace tessaline
