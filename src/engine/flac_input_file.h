#pragma once

#include <QString>

namespace tessaline {

struct FlacHeader;

// A FLAC input opened for one pass from its "fLaC" on (libFLAC would take an
// ID3v2 footer before it for lost sync), with the end of its audio: the file's
// size less a trailing ID3v1 tag, which is not audio.
struct FlacInputFile
{
    int fd = -1;
    qint64 position = 0;   // where reading starts
    qint64 logicalEnd = 0; // where the stream ends
    QString error;         // set when it could not be opened
};

FlacInputFile openFlacInput(const QString &path, const FlacHeader &header);

} // namespace tessaline
