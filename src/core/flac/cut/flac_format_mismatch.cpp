// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/cut/flac_format_mismatch.h"

namespace tessaline {

namespace {

// %3 appears twice, so the unit follows each of the two numbers.
QString differs(unsigned frame, unsigned stream, const QString &unit)
{
    return QStringLiteral("its frames are %1 %3, its header says %2 %3")
        .arg(QString::number(frame), QString::number(stream), unit);
}

} // namespace

// Compares in order rate, channels, then bits per sample, and reports only the first difference
// found.
QString frameFormatMismatch(const FrameFormat &frame, const FlacStreamInfo &stream)
{
    // A zero rate means the frame header defers to STREAMINFO, so it cannot differ.
    if (frame.sampleRate != 0 && frame.sampleRate != stream.sampleRate)
        return differs(frame.sampleRate, stream.sampleRate, QStringLiteral("Hz"));
    // Channels have no zero case and are compared as given; one channel is worded in the singular
    // on either side.
    if (frame.channels != stream.channels)
        return QStringLiteral("its frames have %1, its header says %2")
            .arg(frame.channels == 1 ? QStringLiteral("1 channel")
                                     : QStringLiteral("%1 channels").arg(frame.channels),
                 stream.channels == 1 ? QStringLiteral("1 channel")
                                      : QStringLiteral("%1 channels").arg(stream.channels));
    if (frame.bitsPerSample != 0 && frame.bitsPerSample != stream.bitsPerSample)
        return differs(frame.bitsPerSample, stream.bitsPerSample,
                       QStringLiteral("bits per sample"));
    return QString();
}

} // namespace tessaline
