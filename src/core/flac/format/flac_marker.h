// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFile;

namespace tessaline {

// Where a FLAC stream's "fLaC" starts in `file`: at the start, or after the
// ID3v2 tags that taggers sometimes put in front. -1 when it is not there.
qint64 findFlacMarker(QFile &file);

// Whether `path` begins as a FLAC stream, its header good or not: such a file
// is a FLAC file whose faults are said as such, never handed to ffmpeg.
bool hasFlacMarker(const QString &path);

} // namespace tessaline
