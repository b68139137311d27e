// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>
#include <QStringList>

namespace tessaline {

// What "About Tessaline" tells: the program's version and licence, and the
// versions of the libraries and the tool the program works with.
struct ProgramInfo
{
    QString version;   // the program's own
    QString qt;        // Qt in use (the run-time library's, not the headers')
    QString flac;      // libFLAC
    QString mediaInfo; // "" when the library cannot be loaded
    QString ffmpeg;    // the tool's path; "" when none was found
    QString ffmpegVersion;
    QString ffmpegProblem; // why no ffmpeg was found
};

ProgramInfo programInfo();
// Plain text, one fact a line.
QString aboutText(const ProgramInfo &info);

// The manual to show: the installed manual page of the window, else the
// README; "" when neither is installed. `candidates` are looked at in order
// (the default: beside and above the program, then the system's folders).
QString manualFile(const QStringList &candidates = QStringList());
QStringList manualCandidates();

// The manual as plain text: a manual page set by man(1) (with its bold and
// underlining left out), any other file as it is; or why it cannot be read.
Result<QString> manualText(const QString &file);

} // namespace tessaline
