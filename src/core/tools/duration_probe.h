// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// Duration of an audio file in seconds, from libmediainfo; 0 when it cannot be read.
double probeDuration(const QString &path);

// Reads libmediainfo's "Duration" text (milliseconds, maybe "742500.000") as
// seconds; 0 unless it starts with a number above 0.
double durationFromMilliseconds(const QString &text);

// The version of the MediaInfo library in use ("23.04"); "" when it cannot be loaded.
QString mediaInfoVersion();

// libmediainfo opens non-ASCII paths only under a UTF-8 character type; a Qt
// program started without LANG runs under "C". Call after creating the
// application object.
void ensureUtf8Locale();

} // namespace tessaline
