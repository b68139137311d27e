// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>
#include <atomic>

namespace tessaline {

// What ffprobe (installed with ffmpeg) reads from the first audio stream of a
// file: enough to write its pieces again without loss and to check a written
// piece against its plan. Lengths come from the packets themselves, not from
// a header that a truncated file still carries whole.
struct AudioProbe
{
    QString codec;  // ffmpeg's name: "pcm_u8", "alac", "mp3", ...
    QString format; // ffprobe's container name: "wav", "mov,mp4,m4a,3gp,3g2,mj2", ...
    int sampleRate = 0;
    double seconds = 0;       // the sum of the packets' durations
    double longestPacket = 0; // in seconds
    qint64 samples = 0;       // seconds × sample rate, rounded
    bool hasPicture = false;  // a cover picture, or any other video stream
    // Where the audio starts: an encoder's delay (MP3), or before 0 (Opus's pre-skip).
    double startTime = 0;
};

// `ffprobe` beside `ffmpeg` (the same installation), else on PATH; "" when
// there is none.
QString findProbeTool(const QString &ffmpeg);

// Reads `path` with the probe tool `ffprobe`; the failure says, in words for
// the summary, why nothing could be read. `stop`, once set, ends the probe
// (Stopped).
Result<AudioProbe> probeAudio(const QString &ffprobe, const QString &path,
                              const std::atomic<bool> *stop = nullptr);

// The extension that files of the probed content usually have, without the
// dot: "wav", "m4a", "mp3", ...; "mka" (Matroska holds any codec) when unsure.
QString usualExtension(const AudioProbe &probe);

} // namespace tessaline
