// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/reencode/pcm_queue.h"

#include <chrono>

namespace tessaline {

namespace {
// How often a waiting thread looks at the stop flag.
constexpr std::chrono::milliseconds StopPoll(20);
} // namespace

PcmQueue::PcmQueue(std::size_t byteBudget, const std::atomic<bool> *stop)
    : m_budget(byteBudget), m_stop(stop)
{}

std::size_t PcmQueue::bytesOf(const PcmChunk &chunk)
{
    // Counts the chunk's whole capacity, not its length, so a partly filled chunk weighs on the
    // budget as much as a full one.
    return chunk.bytes();
}

bool PcmQueue::stoppedLocked() const
{
    // Either abortAll() or the caller's flag stops the queue. The flag may be null, and every
    // waiting loop reads it again at least every StopPoll.
    return m_abortedAll || (m_stop && m_stop->load(std::memory_order_relaxed));
}

bool PcmQueue::stopped() const
{
    std::lock_guard lock(m_mutex);
    return stoppedLocked();
}

// The caller holds the lock. The dropped chunks are destroyed, not kept as spares, and their bytes
// go back to the budget, which wakes a decoder waiting in push().
void PcmQueue::dropLocked(Piece &piece)
{
    for (const PcmChunk &chunk : piece.chunks)
        m_bytes -= bytesOf(chunk);
    piece.chunks.clear();
    m_space.notify_all();
}

bool PcmQueue::push(qint64 piece, PcmChunk chunk)
{
    std::unique_lock lock(m_mutex);
    // A chunk larger than the whole budget still goes through when nothing waits.
    while (m_bytes > 0 && m_bytes + bytesOf(chunk) > m_budget && !stoppedLocked())
        m_space.wait_for(lock, StopPoll);
    // Checked after the wait, so a push that waited for space and then met a stop queues nothing.
    if (stoppedLocked())
        return false;
    // m_opened is one past the highest piece pushed to, and takePiece() hands out every number
    // below it. For example, a first push to piece 2 sets it to 3, so pieces 0 and 1 become
    // takeable as well.
    if (piece >= m_opened) {
        m_opened = piece + 1;
        m_pieces[piece];
    }
    Piece &target = m_pieces[piece];
    // An aborted piece takes no more samples. The push still counts as done, so the decoder goes
    // on to the next piece.
    if (target.aborted)
        return true;
    m_bytes += bytesOf(chunk);
    target.chunks.push_back(std::move(chunk));
    m_data.notify_all();
    return true;
}

void PcmQueue::closePiece(qint64 piece, const std::array<uint8_t, 16> &md5)
{
    std::lock_guard lock(m_mutex);
    Piece &target = m_pieces[piece];
    target.closed = true;
    target.md5 = md5;
    m_data.notify_all();
}

// The worker's next pop() checks `aborted` before looking for chunks, so it returns Aborted even
// if chunks had been queued.
void PcmQueue::abortPiece(qint64 piece)
{
    std::lock_guard lock(m_mutex);
    Piece &target = m_pieces[piece];
    target.aborted = true;
    dropLocked(target);
    m_data.notify_all();
}

void PcmQueue::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_data.notify_all();
}

// Setting m_abortedAll makes stoppedLocked() true. Every wait then ends, push() returns false, and
// takePiece() returns nothing.
void PcmQueue::abortAll()
{
    std::lock_guard lock(m_mutex);
    m_abortedAll = true;
    for (auto &entry : m_pieces) {
        entry.second.aborted = true;
        dropLocked(entry.second);
    }
    m_data.notify_all();
    m_space.notify_all();
}

// Each number is handed out once, in order from 0. A stop outranks pieces still waiting to be
// taken, while finish() ends the hand-out only after every opened piece has been taken.
std::optional<qint64> PcmQueue::takePiece()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (stoppedLocked())
            return std::nullopt;
        if (m_taken < m_opened)
            return m_taken++;
        if (m_finished)
            return std::nullopt;
        m_data.wait_for(lock, StopPoll);
    }
}

// Chunks come out in the order they were pushed. End is returned only once every queued chunk has
// been taken.
PcmQueue::Pop PcmQueue::pop(qint64 piece, PcmChunk &chunk, std::array<uint8_t, 16> &md5)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Piece &source = m_pieces[piece];
        if (source.aborted || stoppedLocked())
            return Pop::Aborted;
        if (!source.chunks.empty()) {
            chunk = std::move(source.chunks.front());
            source.chunks.pop_front();
            m_bytes -= bytesOf(chunk);
            m_space.notify_all();
            return Pop::Chunk;
        }
        if (source.closed) {
            md5 = source.md5;
            // Only pieces still in progress stay in the map.
            m_pieces.erase(piece);
            return Pop::End;
        }
        m_data.wait_for(lock, StopPoll);
    }
}

// Spares of another shape met on the way are destroyed, not put back. The new allocation happens
// outside the lock.
PcmChunk PcmQueue::spare(unsigned channels, unsigned capacity)
{
    {
        std::lock_guard lock(m_mutex);
        while (!m_spares.empty()) {
            PcmChunk chunk = std::move(m_spares.back());
            m_spares.pop_back();
            if (chunk.channels == channels && chunk.capacity == capacity) {
                chunk.length = 0;
                return chunk;
            }
        }
    }
    PcmChunk chunk;
    chunk.samples.reset(new int32_t[std::size_t(channels) * capacity]);
    chunk.channels = channels;
    chunk.capacity = capacity;
    return chunk;
}

void PcmQueue::recycle(PcmChunk &&chunk)
{
    // A chunk whose samples were moved out, or never made, has nothing to reuse.
    if (chunk.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_spares.push_back(std::move(chunk));
}

} // namespace tessaline
