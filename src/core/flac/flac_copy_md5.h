#pragma once

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline {

// The MD5 of a piece's audio, as FLAC's STREAMINFO holds it, worked out on a
// thread of its own so that reading the input does not wait for it. Holds at
// most a few megabytes of samples not yet hashed.
class FlacPieceMd5
{
public:
    FlacPieceMd5(unsigned channels, unsigned bitsPerSample);
    ~FlacPieceMd5();
    FlacPieceMd5(const FlacPieceMd5 &) = delete;
    FlacPieceMd5 &operator=(const FlacPieceMd5 &) = delete;

    // Samples [from, from + count) of each plane.
    void add(const int32_t *const planes[], unsigned from, unsigned count);
    // Waits for the samples given so far and returns their digest.
    QByteArray finish();

private:
    void run();

    const unsigned m_channels;
    const unsigned m_width; // bytes per sample
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<int32_t>> m_blocks; // interleaved, not yet hashed
    std::size_t m_queued = 0;                  // samples in m_blocks
    bool m_ending = false;
    QByteArray m_digest;
    std::thread m_thread;
};

} // namespace tessaline
