/*
 * Hashes a piece's samples on a worker thread. add() interleaves the given planes into a fresh
 * block and queues it. run(), on the thread, drains the queue into little-endian bytes fed to MD5.
 * finish() marks the end, joins the thread and returns the digest. The queue, its sample count and
 * the end flag are shared under one mutex, and one condition variable wakes both sides.
 */
#include "core/flac/flac_copy_md5.h"

#include <QCryptographicHash>

namespace tessaline {

namespace {
// Samples (all channels) waiting at most: 4 MB of 32-bit values.
constexpr std::size_t MaxQueuedSamples = std::size_t(1) << 20;
} // namespace

FlacPieceMd5::FlacPieceMd5(unsigned channels, unsigned bitsPerSample)
    : m_channels(channels), m_width((bitsPerSample + 7) / 8)
{
    // Started last in the body, after every member the thread reads has been set.
    m_thread = std::thread([this] { run(); });
}

FlacPieceMd5::~FlacPieceMd5()
{
    finish();
}

void FlacPieceMd5::add(const int32_t *const planes[], unsigned from, unsigned count)
{
    std::vector<int32_t> block(std::size_t(count) * m_channels);
    int32_t *at = block.data();
    for (unsigned i = from; i < from + count; ++i)
        for (unsigned c = 0; c < m_channels; ++c)
            *at++ = planes[c][i];
    std::unique_lock lock(m_mutex);
    // An empty queue always admits a block, so a single block larger than the limit cannot wait
    // forever.
    m_changed.wait(lock, [this] { return m_queued < MaxQueuedSamples || m_blocks.empty(); });
    m_queued += block.size();
    m_blocks.push_back(std::move(block));
    m_changed.notify_all();
}

QByteArray FlacPieceMd5::finish()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return m_digest;
}

void FlacPieceMd5::run()
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    std::vector<uint8_t> bytes;
    for (;;) {
        std::vector<int32_t> block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_ending; });
            // Only an empty queue ends the loop, so blocks queued before finish() are still
            // hashed.
            if (m_blocks.empty())
                break;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_queued -= block.size();
        }
        m_changed.notify_all();
        // FLAC's MD5 covers the samples interleaved, little-endian, in whole bytes.
        bytes.resize(block.size() * m_width);
        uint8_t *at = bytes.data();
        for (const int32_t value : block) {
            const uint32_t sample = uint32_t(value);
            for (unsigned b = 0; b < m_width; ++b)
                *at++ = uint8_t(sample >> (8 * b));
        }
        md5.addData(
            QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    m_digest = md5.result();
}

} // namespace tessaline
