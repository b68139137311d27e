// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/cut/flac_missing_audio.h"

#include "core/timing/count_text.h"

namespace tessaline {

QString missingAudioText(quint64 samples, unsigned sampleRate)
{
    // A zero rate gives 0 s rather than dividing by zero; at 44100 Hz, 4410 missing samples read
    // as 0.100 s.
    const double seconds = sampleRate ? double(samples) / sampleRate : 0.0;
    return QStringLiteral("a frame is missing here: %1 s of audio (%2) left out")
        .arg(QString::number(seconds, 'f', 3), samplesText(samples));
}

} // namespace tessaline
