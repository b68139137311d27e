#pragma once

#include "core/flac/flac_header.h"

#include <FLAC/stream_decoder.h>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaline {

// Reads a FLAC file once, in order, and hands over every frame both as its
// bytes and decoded: the frame's CRCs and the input's MD5 are checked as it
// goes. Only the frame being decoded and the read-ahead are kept in memory.
class FlacCopyReader
{
public:
    // `bytes` is the whole frame as stored; `first` its first sample in the stream.
    using FrameSink = std::function<void(const uint8_t *bytes, std::size_t size, quint64 first,
                                         const FLAC__int32 *const planes[], unsigned samples)>;

    FlacCopyReader(const FlacHeader &header, const std::atomic<bool> *stop);
    ~FlacCopyReader();
    FlacCopyReader(const FlacCopyReader &) = delete;
    FlacCopyReader &operator=(const FlacCopyReader &) = delete;

    // Opens the file and reads its metadata; false: error().
    bool open(const QString &path);
    // Tags, pictures and application data, in the file's order; owned here.
    QList<const FLAC__StreamMetadata *> copiedBlocks() const;
    // The largest block size the header allows (0: not said).
    unsigned maxBlockSize() const { return m_maxBlockSize; }

    enum class End { Complete, Failed, Stopped };
    End readAll(const FrameSink &sink);
    // After a complete read: true when the audio matched the header's MD5.
    bool finishAndCheckMd5();
    quint64 samplesDecoded() const { return m_decoded; }
    // Why open() or readAll() failed.
    QString error() const { return m_error; }
    QString shortfall() const { return m_shortfall; }

private:
    static FLAC__StreamDecoderReadStatus
    readCallback(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes, void *data);
    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder *,
                                                      FLAC__uint64 *offset, void *data);
    static FLAC__bool eofCallback(const FLAC__StreamDecoder *, void *data);
    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder *,
                                                        const FLAC__Frame *frame,
                                                        const FLAC__int32 *const buffer[],
                                                        void *data);
    static void metadataCallback(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block,
                                 void *data);
    static void errorCallback(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status,
                              void *data);
    FLAC__StreamDecoderWriteStatus takeFrame(const FLAC__Frame *frame,
                                             const FLAC__int32 *const buffer[]);
    bool stopRequested() const;

    FlacHeader m_header;
    const std::atomic<bool> *m_stop;
    const FrameSink *m_sink = nullptr;
    FLAC__StreamDecoder *m_decoder = nullptr;
    int m_fd = -1;
    qint64 m_position = 0;       // bytes handed to the decoder
    qint64 m_logicalEnd = 0;     // file size less a trailing ID3v1 tag
    std::vector<uint8_t> m_kept; // bytes from m_keptFrom to m_position
    qint64 m_keptFrom = 0;
    qint64 m_frameStart = 0; // where the next frame begins
    quint64 m_decoded = 0;
    unsigned m_maxBlockSize = 0;
    bool m_pastAnnouncedEnd = false;
    QString m_pendingError;
    QString m_error;
    QString m_shortfall;
    QList<FLAC__StreamMetadata *> m_copied;
};

} // namespace tessaline
