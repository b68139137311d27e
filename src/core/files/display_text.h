// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace tessaline {

// Names and tool messages as they may be shown: a name can hold any byte but
// "/" and NUL, and a terminal acts on control characters ("\e]0;...\a" retitles
// it, "\e[2J" clears it).

// `text` with every control character (C0, DEL, C1) but the line break shown as
// "\xHH", so that nothing in it acts on a terminal.
QString escapedControls(const QString &text);

// `text` as one line: every control character, the line break too, as "\xHH".
// For a name inside a message, so that it cannot start a line of its own.
QString oneLine(const QString &text);

// `bytes` as text: valid UTF-8 as its letters, every other byte and every
// control character as "\xHH".
QString escapedBytes(const QByteArray &bytes);

} // namespace tessaline
