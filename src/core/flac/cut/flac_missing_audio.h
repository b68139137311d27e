// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

// Why a cut stops where a frame's number lies past the end of the frame
// before (a frame dropped from the stream): `samples` are missing there.
// libFLAC's decoder writes silence in their place, and the version Debian
// ships also zeroes the start of the frame after the gap: no piece can hold
// the file's audio there, so both ways of cutting stop at the gap alike.
QString missingAudioText(quint64 samples, unsigned sampleRate);

} // namespace tessaline
