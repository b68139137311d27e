// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessaline {

// One stretch of a piece's samples, a plane per channel, as libFLAC decodes
// and encodes them (no interleaving on either side).
struct PcmChunk
{
    // `channels` planes of `capacity` samples each, left uninitialised: the
    // decoder fills what it hands on.
    std::unique_ptr<int32_t[]> samples;
    unsigned channels = 0;
    unsigned capacity = 0; // samples per channel the planes hold
    unsigned length = 0;   // samples per channel in use
    bool isEmpty() const { return !samples; }
    std::size_t bytes() const { return std::size_t(channels) * capacity * sizeof(int32_t); }
    int32_t *plane(unsigned channel) { return samples.get() + std::size_t(channel) * capacity; }
    const int32_t *plane(unsigned channel) const
    {
        return samples.get() + std::size_t(channel) * capacity;
    }
};

// Hands decoded PCM from the one decoder to the encoder workers. Pieces are
// numbered from 0 and opened in order; workers take them in that order. All
// pieces share one byte budget, so memory stays bounded whatever their length,
// while the decoder may run ahead of the encoders within it. Every wait ends
// soon after `stop` turns true.
class PcmQueue
{
public:
    PcmQueue(std::size_t byteBudget, const std::atomic<bool> *stop);

    // Decoder side. push() opens the piece if it is new and waits while the
    // budget is spent; false when stopped.
    bool push(qint64 piece, PcmChunk chunk);
    // All its samples are queued; `md5` is the digest of its audio.
    void closePiece(qint64 piece, const std::array<uint8_t, 16> &md5);
    void abortPiece(qint64 piece); // its worker drops it unfinished
    void finish();                 // no piece will be opened any more
    void abortAll();               // every unfinished piece is dropped

    // Worker side.
    std::optional<qint64> takePiece(); // the next piece; none when there are no more
    enum class Pop { Chunk, End, Aborted };
    // At End, `md5` is the digest closePiece() was given.
    Pop pop(qint64 piece, PcmChunk &chunk, std::array<uint8_t, 16> &md5);

    // Chunks go round between the two sides instead of being allocated (and
    // their pages faulted in) again for every stretch of audio. No more are
    // ever made than the budget holds, so all of them are kept.
    PcmChunk spare(unsigned channels, unsigned capacity);
    void recycle(PcmChunk &&chunk);

    bool stopped() const;

private:
    struct Piece
    {
        std::deque<PcmChunk> chunks;
        bool closed = false;
        bool aborted = false;
        std::array<uint8_t, 16> md5{};
    };
    static std::size_t bytesOf(const PcmChunk &chunk);
    bool stoppedLocked() const;
    void dropLocked(Piece &piece);

    const std::size_t m_budget;
    const std::atomic<bool> *m_stop;
    mutable std::mutex m_mutex;
    std::condition_variable m_space; // the decoder waits for budget
    std::condition_variable m_data;  // workers wait for pieces and chunks
    std::map<qint64, Piece> m_pieces;
    std::vector<PcmChunk> m_spares;
    std::size_t m_bytes = 0;
    qint64 m_opened = 0; // pieces opened so far
    qint64 m_taken = 0;  // pieces handed to workers so far
    bool m_finished = false;
    bool m_abortedAll = false;
};

} // namespace tessaline
