// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

// What a FLAC file's header says, read without decoding any audio.
struct FlacStreamInfo
{
    bool valid = false;      // a FLAC stream ("fLaC", also after an ID3v2 tag)
    unsigned sampleRate = 0; // Hz
    unsigned channels = 0;   // 1..8
    unsigned bitsPerSample = 0;
    quint64 totalSamples = 0; // per channel; 0 when the header does not say
    bool md5Set = false;      // the header carries an MD5 of the audio
    double seconds() const { return sampleRate ? double(totalSamples) / sampleRate : 0.0; }
};

// True when the file's content is a FLAC stream, whatever its name.
bool isFlacStream(const QString &path);
FlacStreamInfo readFlacStreamInfo(const QString &path);

} // namespace tessaline
