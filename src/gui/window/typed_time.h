// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// What the time box says when a typed time cannot be used, before it asks again.
extern const char *const UnusableTimeMessage;

// A typed time that splits: readable as minutes:seconds and longer than zero.
bool isUsableTypedTime(const QString &text);

// The time box's title: the file it asks about, then the program's title.
QString typedTimeTitle(const QString &path);

} // namespace tessaline
