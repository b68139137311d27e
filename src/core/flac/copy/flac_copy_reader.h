// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/copy/flac_frame_scanner.h"
#include "core/flac/decode/flac_run_decoder.h"
#include "core/flac/format/flac_header.h"

#include <FLAC/format.h>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace tessaline {

// Reads a FLAC file once, in order, and hands over every frame as its bytes,
// without decoding it: each frame's CRC-8 and CRC-16 are checked on the way.
// Only a read block and the frame being looked at are kept in memory.
class FlacCopyReader
{
public:
    // `bytes` is the whole frame as stored; `first` its first sample in the
    // stream. False stops the reading.
    using FrameSink = std::function<bool(const uint8_t *bytes, std::size_t size, quint64 first,
                                         unsigned samples)>;

    FlacCopyReader(const FlacHeader &header, const std::atomic<bool> *stop);
    ~FlacCopyReader();
    FlacCopyReader(const FlacCopyReader &) = delete;
    FlacCopyReader &operator=(const FlacCopyReader &) = delete;

    // Opens the file and reads its metadata (Unreadable when it cannot).
    Failure open(const QString &path);
    // Tags, pictures and application data, in the file's order; owned here.
    QList<const FLAC__StreamMetadata *> copiedBlocks() const;
    // The largest block size the header allows (0: not said).
    unsigned maxBlockSize() const { return m_maxBlockSize; }
    // The STREAMINFO data as stored, for decoding frames on their own.
    const FlacStreamInfoBytes &streamInfo() const { return m_streamInfo; }

    // Halted: the sink said stop.
    enum class End { Complete, Failed, Stopped, Halted };
    struct Reading
    {
        End end = End::Complete;
        Failure failure;   // Failed: why the frames could not be read on (Damaged)
        Failure shortfall; // Complete: the audio ends before its header says (Damaged)
    };
    Reading readAll(const FrameSink &sink);
    quint64 samplesRead() const { return m_read; }
    // After readAll() reached the end: the bytes after the last frame that
    // are no audio (see FlacFrameScanner::junkBytes).
    qint64 junkBytes() const { return m_junkBytes; }
    // After open(): what is damaged in the tag block (see FlacTagReading) and
    // a picture left out; empty when nothing.
    QString metadataDamage() const { return m_metadataDamage; }

private:
    Failure findAudio(qint64 streamStart);
    Failure readMetadata(qint64 streamStart);
    Failure keepBlock(const FLAC__StreamMetadata *block);
    bool stopRequested() const;

    FlacHeader m_header;
    const std::atomic<bool> *m_stop;
    int m_fd = -1;
    qint64 m_audioStart = 0;
    qint64 m_logicalEnd = 0; // file size less a trailing ID3v1 tag
    FlacStreamInfoBytes m_streamInfo{};
    quint64 m_read = 0;
    qint64 m_junkBytes = 0;
    unsigned m_maxBlockSize = 0;
    QString m_metadataDamage;
    QString m_pictureDamage;
    QList<FLAC__StreamMetadata *> m_copied;
};

} // namespace tessaline
