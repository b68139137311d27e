// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/format/flac_frame.h"
#include "core/flac/format/flac_stream_info.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaline {

// Finds a FLAC stream's frames without decoding them: reads the file in
// large blocks, parses each frame's header and takes a frame to end where its
// CRC-16 comes out right just before the next valid header (or at the end of
// the stream), so that a sync code inside the audio data is never taken for a
// frame. Every frame handed out has passed both its CRCs. Holds one read
// block and the frame being looked at, whatever the file's size.
class FlacFrameScanner
{
public:
    // Whether `size` bytes decode to one whole frame of `samples` samples and
    // nothing else: asked only of a last frame that bytes follow.
    using FrameCheck =
        std::function<bool(const uint8_t *frame, std::size_t size, unsigned samples)>;

    // Reads `fd` from `start` (the first frame) to `end`. `minBlockSize` and
    // `maxBlockSize` are STREAMINFO's: they number the frames of a
    // fixed-blocksize stream. A frame whose number lies past the end of the
    // frame before (a frame missing) fails the reading there.
    FlacFrameScanner(int fd, qint64 start, qint64 end, const FlacStreamInfo &info,
                     unsigned minBlockSize, unsigned maxBlockSize, FrameCheck decodes);

    // Reading starts at a frame inside the stream, not at its first: a first
    // frame numbered past 0 is then no sign of frames missing.
    void startInsideStream() { m_fromStreamStart = false; }

    struct Frame
    {
        const uint8_t *bytes = nullptr; // valid until the next call of next()
        std::size_t size = 0;
        quint64 first = 0; // its first sample in the stream
        unsigned samples = 0;
    };
    enum class Next { Frame, End, Failed };
    Next next(Frame *frame);

    quint64 samples() const { return m_samples; } // in the frames handed out
    // After Next::End: the bytes after the last frame that are no audio (junk,
    // a false sync code), left out once all the audio the header announces
    // is in.
    qint64 junkBytes() const { return m_junkBytes; }
    // Why next() failed (Damaged), in the user's words.
    const Failure &failure() const { return m_failure; }

private:
    bool fill(std::size_t wanted);
    std::size_t available() const { return m_filled - m_at; }
    bool fits(const FlacFrameInfo &header) const;
    quint64 sampleNumber(const FlacFrameInfo &header) const;
    quint64 gapBefore(const FlacFrameInfo &header) const;
    std::size_t longestFrame(const FlacFrameInfo &header) const;
    std::size_t endOfLastFrame(const FlacFrameInfo &header) const;
    std::size_t withoutTrailingZeros(const FlacFrameInfo &header, std::size_t size) const;
    // After the stream's announced end: whether a frame header of the stream
    // lies in the bytes left.
    bool framesFollow();
    Next fail(const QString &reason);
    // Where the frame starting at m_at ends (size 0: nowhere), and what the
    // search met on the way.
    struct FrameEnd
    {
        std::size_t size = 0;
        bool expectedSeen = false; // a header of the next frame, its CRC-16 wrong
        bool otherSeen = false;    // a header of the stream, not the next frame's
        bool toStreamEnd = false;  // the search reached the end of the stream
    };
    FrameEnd frameEnd(const FlacFrameInfo &header) const;
    Next notAFrame();
    Next noFrameEnd(const FrameEnd &end);
    Next handOut(const FlacFrameInfo &header, std::size_t size, Frame *frame);

    int m_fd;
    qint64 m_end;
    qint64 m_readTo; // file offset of m_buffer[m_filled]
    FlacStreamInfo m_info;
    unsigned m_minBlockSize;
    unsigned m_maxBlockSize;
    FrameCheck m_decodes;
    std::vector<uint8_t> m_buffer;
    std::size_t m_at = 0;     // where the next frame starts in m_buffer
    std::size_t m_filled = 0; // bytes read into m_buffer
    bool m_numberedBySample = false;
    bool m_started = false;
    quint64 m_samples = 0;
    // The frame handed out last, as libFLAC numbers it.
    bool m_lastSet = false;
    bool m_fromStreamStart = true;
    quint64 m_lastNumber = 0;
    unsigned m_lastBlockSize = 0;
    Failure m_failure;
    qint64 m_junkBytes = 0;
};

} // namespace tessaline
