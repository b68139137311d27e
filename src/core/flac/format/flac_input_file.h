// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <FLAC/format.h>
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <QList>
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
    Failure failure;       // Unreadable: it could not be opened
};

FlacInputFile openFlacInput(const QString &path, const FlacHeader &header);

// Audio that ends after `samplesRead` samples, before the length the header
// announces: Damaged, with both times; none when nothing is missing.
// `verified`: the audio read matches the header's MD5, so it is all the audio
// there is and the header's length is wrong, which the text says instead of
// "the file may be cut short".
Failure audioShortfall(const FlacHeader &header, quint64 samplesRead, bool verified = false);

// What a decoder's error says, in the user's words.
QString describeDecoderError(FLAC__StreamDecoderErrorStatus status);

// Where libFLAC's decoder stopped, in words.
QString describeDecoderState(FLAC__StreamDecoderState state);

// Why libFLAC's decoder or encoder would not start, and where an encoder
// stopped, in words.
QString describeDecoderInitStatus(FLAC__StreamDecoderInitStatus status);
QString describeEncoderInitStatus(FLAC__StreamEncoderInitStatus status);
QString describeEncoderState(FLAC__StreamEncoderState state);

// Why libFLAC could not read a file's metadata blocks, in words (never the
// enum's own name).
QString describeChainStatus(FLAC__Metadata_ChainStatus status);

// Keeps a copy of `block` in `kept` when every piece carries it: tags (one
// block only; an encoder refuses a second), pictures and application data. The
// seek table, padding and cue sheet describe the whole file. A picture that
// no encoder would write again is left out: Damaged, which says so, and the
// cut goes on without it. Unreadable when out of memory.
Failure keepForEveryPiece(const FLAC__StreamMetadata *block, QList<FLAC__StreamMetadata *> &kept);

// Hides the header's length from libFLAC in `count` bytes read at `position`:
// versions before 1.4 stop decoding once that many samples are out, so a
// header that understates the length would lose the rest of the audio.
void hideAnnouncedLength(FLAC__byte *buffer, qint64 position, qint64 count,
                         const FlacHeader &header);

} // namespace tessaline
