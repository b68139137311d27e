// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/files/partial_file.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tessaline {

struct FlacPieceFormat
{
    unsigned sampleRate = 0;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    int compressionLevel = 5;
    // Length the seek table is laid out for; points the piece does not
    // reach become placeholders when it is finished.
    quint64 plannedSamples = 0;
};

// One piece being encoded: written under a hidden temporary name in the
// output folder and moved to its final name, never over an existing file,
// only once complete. Every failure is kept (the first one counts) and
// leaves no file behind; once failed, every call returns it again.
class FlacPieceWriter
{
public:
    // `copied` are the input's blocks every piece carries; they are cloned.
    FlacPieceWriter(const QString &finalPath, const FlacPieceFormat &format,
                    const QList<const FLAC__StreamMetadata *> &copied);
    ~FlacPieceWriter();
    FlacPieceWriter(const FlacPieceWriter &) = delete;
    FlacPieceWriter &operator=(const FlacPieceWriter &) = delete;

    Failure open();
    // One plane of `samples` samples per channel.
    Failure write(const int32_t *const planes[], unsigned samples);
    // Finishes the stream, writes `md5` (the digest of the piece's audio,
    // computed by the caller) into its STREAMINFO and gives it its final name.
    Failure commit(const std::array<uint8_t, 16> &md5);
    void discard(); // removes whatever was written

private:
    static FLAC__StreamEncoderWriteStatus writeCallback(const FLAC__StreamEncoder *,
                                                        const FLAC__byte buffer[], size_t bytes,
                                                        uint32_t samples, uint32_t frame,
                                                        void *data);
    static FLAC__StreamEncoderSeekStatus seekCallback(const FLAC__StreamEncoder *,
                                                      FLAC__uint64 offset, void *data);
    static FLAC__StreamEncoderTellStatus tellCallback(const FLAC__StreamEncoder *,
                                                      FLAC__uint64 *offset, void *data);
    bool createTemporary();
    bool prepareBlocks();
    bool initEncoder();
    bool fail(const QString &reason);
    bool fail(const Failure &failure);
    Failure outcome(bool ok) const { return ok ? Failure() : m_failure; }
    bool writeSamples(const int32_t *const planes[], unsigned samples);
    bool finish(const std::array<uint8_t, 16> &md5);
    bool writeMd5(const std::array<uint8_t, 16> &md5);
    void releaseEncoder();
    void freeBlocks();
    void markUnreachedSeekPoints();
    bool flushBuffer();

    PartialFile m_file;
    FlacPieceFormat m_format;
    QList<const FLAC__StreamMetadata *> m_copied;
    QList<FLAC__StreamMetadata *> m_blocks; // own copies; the encoder writes into them
    FLAC__StreamMetadata *m_seekTable = nullptr;
    FLAC__StreamEncoder *m_encoder = nullptr;
    bool m_encoderMd5 = true; // libFLAC computes the MD5 itself
    int m_ioError = 0;        // errno of the first failed write, seek or tell
    quint64 m_fed = 0;
    std::vector<char> m_buffer; // encoded bytes not yet written
    FLAC__uint64 m_offset = 0;  // where the encoder is in the file
    Failure m_failure;
};

} // namespace tessaline
