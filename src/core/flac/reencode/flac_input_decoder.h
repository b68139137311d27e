// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/decode/md5_pair.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_tag_block.h"

#include "core/flac/reencode/pcm_queue.h"
#include "core/timing/piece_plan.h"

#include <FLAC/stream_decoder.h>
#include <QList>
#include <QString>
#include <atomic>
#include <vector>

namespace tessaline {

class PcmQueue;

// The one sequential decoder of a cut: reads the input once, checks its MD5
// as it goes and hands the audio to the queue piece by piece, as the plan
// cuts what the file decodes to, whatever its header claims, each piece
// closed with the MD5 of its audio (computed in the same pass as the
// input's). Runs on the calling thread.
class FlacInputDecoder
{
public:
    FlacInputDecoder(const FlacHeader &header, const PiecePlan &plan, PcmQueue &queue,
                     const std::atomic<bool> *stop);
    ~FlacInputDecoder();
    FlacInputDecoder(const FlacInputDecoder &) = delete;
    FlacInputDecoder &operator=(const FlacInputDecoder &) = delete;

    // Opens the file and reads its metadata (Unreadable when it cannot).
    Failure open(const QString &path);
    // The input's blocks that every piece carries (tags, pictures,
    // application data), in the file's order; owned by the decoder.
    QList<const FLAC__StreamMetadata *> copiedBlocks() const;

    enum class End { Complete, Failed, Stopped };
    struct Decoding
    {
        End end = End::Complete;
        // Failed: why, with the piece and the time (Damaged).
        Failure failure;
        // Complete: the audio ends before its header says (Damaged).
        Failure shortfall;
    };
    // Decodes to the end, closing every complete piece; the piece in
    // progress when decoding fails or stops is aborted.
    Decoding decodeAll();
    // After a complete decode: true when the audio matched the header's MD5.
    bool finishAndCheckMd5();

    quint64 samplesDecoded() const { return m_decoded; }
    // After open(): what is damaged in the tag block (see FlacTagReading) and
    // a picture left out; empty when nothing.
    QString metadataDamage() const { return joinedDamage({m_tags.damage, m_pictureDamage}); }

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
    bool isSilenceForMissingFrame(const FLAC__Frame *frame) const;
    FLAC__StreamDecoderWriteStatus takeFrame(const FLAC__Frame *frame,
                                             const FLAC__int32 *const buffer[]);
    bool isNextAudio(const FLAC__Frame &frame);
    bool queueSamples(const FLAC__int32 *const buffer[], unsigned channels, unsigned samples);
    void hash(const FLAC__int32 *const buffer[], unsigned channels, unsigned from, unsigned count);
    Decoding failAt(const QString &what);
    void failLater(const QString &reason);
    bool endCurrentPiece(bool complete);
    bool flushPending();
    bool stopRequested() const;

    FlacHeader m_header;
    const PiecePlan &m_plan;
    PcmQueue &m_queue;
    const std::atomic<bool> *m_stop;
    FLAC__StreamDecoder *m_decoder = nullptr;
    int m_fd = -1;
    qint64 m_position = 0;          // bytes handed to the decoder
    std::vector<char> m_readBuffer; // read ahead of the decoder
    std::size_t m_readFrom = 0;
    qint64 m_logicalEnd = 0; // file size less a trailing ID3v1 tag
    qint64 m_lastFrameEnd = 0;
    quint64 m_decoded = 0;
    qint64 m_currentPiece = -1;
    PcmChunk m_pending;         // samples of the current piece not yet handed on
    qint64 m_maxFrameBytes = 0; // the largest frame the header allows
    bool m_lostSync = false;
    bool m_pastAnnouncedEnd = false; // sync lost after the header's length: trailing junk
    Failure m_pendingFailure;        // from a callback, reported at the next frame
    FlacTagReading m_tags;
    QString m_pictureDamage;
    const FLAC__Frame *m_decodedFrame = nullptr; // where libFLAC keeps the frames it decodes
    quint64 m_decodedEnd = 0;                    // the end of the last frame decoded, by its number
    bool m_gap = false;                          // libFLAC has written silence for a frame missing
    QList<FLAC__StreamMetadata *> m_copied;
    Md5Pair m_md5{true};                   // the current piece's audio and the whole input's
    std::vector<uint8_t> m_md5Bytes;       // samples as the MD5 covers them
    std::array<uint8_t, 16> m_headerMd5{}; // what STREAMINFO says
};

} // namespace tessaline
