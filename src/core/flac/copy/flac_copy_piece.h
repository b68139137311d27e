// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/files/partial_file.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace tessaline {

struct FlacCopyFormat
{
    unsigned sampleRate = 0;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    unsigned blockSize = 4096;  // for the frames encoded again at the edges
    quint64 plannedSamples = 0; // the seek table is laid out for this length
};

// One piece made of the input's frames: each copied frame gets a
// variable-blocksize header, and the samples of partial frames are encoded
// again. Written under a hidden temporary name and moved to its final name,
// never over an existing file, only once complete; a failure is kept (the
// first one counts) and leaves no file behind; once failed, every call returns it again.
class FlacCopyPiece
{
public:
    // `copied` (tags, pictures, application data) are written as they are.
    FlacCopyPiece(const QString &finalPath, const FlacCopyFormat &format,
                  const QList<const FLAC__StreamMetadata *> &copied);
    ~FlacCopyPiece();
    FlacCopyPiece(const FlacCopyPiece &) = delete;
    FlacCopyPiece &operator=(const FlacCopyPiece &) = delete;

    Failure open();
    // True while the samples encoded again at the piece's start are fewer than
    // a block may hold: the next frame joins them (addSamples), not copied.
    bool needsSamples() const;
    // A whole input frame, copied.
    Failure addFrame(const uint8_t *frame, std::size_t size, unsigned samples);
    // Samples [from, from + count) of a frame that the piece holds only in part.
    Failure addSamples(const int32_t *const planes[], unsigned from, unsigned count);
    // Writes what is left and gives the piece its name; `md5` is the digest
    // of its audio (empty: left unset).
    Failure commit(const QByteArray &md5);
    void discard();

private:
    static FLAC__StreamEncoderWriteStatus encoded(const FLAC__StreamEncoder *,
                                                  const FLAC__byte buffer[], size_t bytes,
                                                  uint32_t samples, uint32_t, void *data);
    Failure outcome(bool ok) const { return ok ? Failure() : m_failure; }
    bool create();
    bool addFrameBytes(const uint8_t *frame, std::size_t size, unsigned samples);
    bool finish(const QByteArray &md5);
    bool writeHeader();
    bool encodePending();
    bool appendFrame(const uint8_t *frame, std::size_t size, unsigned samples);
    bool flush();
    bool writeAt(qint64 offset, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> streamInfo(const QByteArray &md5) const;
    std::vector<uint8_t> seekTable() const;
    bool fail(const QString &reason);
    bool fail(const Failure &failure);

    PartialFile m_file;
    FlacCopyFormat m_format;
    QList<const FLAC__StreamMetadata *> m_copied;
    std::vector<uint8_t> m_out;     // bytes not yet written
    qint64 m_written = 0;           // bytes in the file
    qint64 m_firstFrameAt = 0;      // offset of the audio
    qint64 m_seekTableAt = -1;      // offset of the seek table's data
    std::vector<int32_t> m_pending; // interleaved samples to encode again
    quint64 m_samples = 0;          // per channel, in frames written
    unsigned m_minBlock = 0, m_maxBlock = 0, m_lastBlock = 0;
    unsigned m_minFrame = 0, m_maxFrame = 0;
    quint64 m_frames = 0;
    struct SeekPoint
    {
        quint64 target = 0;
        quint64 sample = FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER;
        quint64 offset = 0;
        unsigned samples = 0;
    };
    std::vector<SeekPoint> m_points;
    std::size_t m_nextPoint = 0;
    Failure m_encodeFailure; // met while the encoder hands over its frames
    Failure m_failure;
};

} // namespace tessaline
