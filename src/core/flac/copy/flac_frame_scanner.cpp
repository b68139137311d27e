// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_frame_scanner.h"

#include "core/files/file_ops.h"
#include "core/flac/cut/flac_format_mismatch.h"
#include "core/flac/cut/flac_missing_audio.h"
#include "core/flac/format/flac_input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessaline {

namespace {

constexpr std::size_t ReadBlockBytes = std::size_t(1) << 20;

QString cutShort()
{
    return QStringLiteral("the file ends in the middle of a frame (cut short)");
}

// The first bytes of a frame's header, too few to read it: a frame that the
// file's end cut off within its header.
bool isHeaderCutOff(const uint8_t *bytes, std::size_t size)
{
    FlacFrameInfo header;
    return size > 0 && size < MaxFlacFrameHeader && bytes[0] == 0xFF &&
           (size < 2 || (bytes[1] & 0xFE) == 0xF8) && !readFlacFrameHeader(bytes, size, &header);
}

} // namespace

FlacFrameScanner::FlacFrameScanner(int fd, qint64 start, qint64 end, const FlacStreamInfo &info,
                                   unsigned minBlockSize, unsigned maxBlockSize, FrameCheck decodes)
    : m_fd(fd), m_end(end), m_readTo(start), m_info(info), m_minBlockSize(minBlockSize),
      m_maxBlockSize(maxBlockSize), m_decodes(std::move(decodes))
{}

FlacFrameScanner::Next FlacFrameScanner::fail(const QString &reason)
{
    m_failure = Failure(FailureKind::Damaged, reason);
    return Next::Failed;
}

bool FlacFrameScanner::fill(std::size_t wanted)
{
    while (available() < wanted && m_readTo < m_end) {
        if (m_at > 0 && m_buffer.size() - m_filled < ReadBlockBytes) {
            // Bytes before the frame are no longer needed.
            std::memmove(m_buffer.data(), m_buffer.data() + m_at, available());
            m_filled -= m_at;
            m_at = 0;
        }
        // A block, or what is left of the file when that is less (a buffer
        // grown is filled with zeros first).
        const std::size_t block = std::size_t(std::min<qint64>(
            qint64(std::max(ReadBlockBytes, wanted - available())), m_end - m_readTo));
        if (m_buffer.size() < m_filled + block)
            m_buffer.resize(m_filled + block);
        const std::size_t room =
            std::size_t(std::min<qint64>(qint64(m_buffer.size() - m_filled), m_end - m_readTo));
        ssize_t got;
        do
            got = ::read(m_fd, m_buffer.data() + m_filled, room);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_failure = Failure(FailureKind::Damaged, QStringLiteral("the file cannot be read: ") +
                                                          systemErrorText(errno));
            return false;
        }
        if (got == 0) {
            m_end = m_readTo; // shorter than it was when opened
            break;
        }
        m_filled += std::size_t(got);
        m_readTo += got;
    }
    return true;
}

bool FlacFrameScanner::fits(const FlacFrameInfo &header) const
{
    return header.sampleNumbered == m_numberedBySample && header.channels == m_info.channels &&
           (header.bitsPerSample == 0 || header.bitsPerSample == m_info.bitsPerSample) &&
           (header.sampleRate == 0 || header.sampleRate == m_info.sampleRate);
}

// A frame's first sample as libFLAC's decoder numbers it: a frame number
// counts blocks of STREAMINFO's size, unless STREAMINFO gives two sizes, when
// libFLAC reads the number as a sample number.
quint64 FlacFrameScanner::sampleNumber(const FlacFrameInfo &header) const
{
    if (header.sampleNumbered || m_minBlockSize != m_maxBlockSize)
        return header.number;
    return quint64(m_minBlockSize) * header.number;
}

// The samples missing before a frame whose number lies past the end of the
// frame before, where libFLAC's decoder writes silence in their place: not
// after a block shorter than 16, nor when the gap taken as 32 bits is none.
quint64 FlacFrameScanner::gapBefore(const FlacFrameInfo &header) const
{
    const quint64 number = sampleNumber(header), lastEnd = m_lastNumber + m_lastBlockSize;
    if (!m_lastSet || m_lastBlockSize < 16 || number <= lastEnd || uint32_t(number - lastEnd) == 0)
        return 0;
    return number - lastEnd;
}

std::size_t FlacFrameScanner::longestFrame(const FlacFrameInfo &header) const
{
    // Twice the frame stored verbatim (a side channel has one bit more): a
    // frame is never near that long, and a search for its end stops there.
    const std::size_t verbatim =
        std::size_t(header.channels) *
        (4 + (std::size_t(header.blockSize) * (m_info.bitsPerSample + 1) + 7) / 8);
    return header.length + 2 * verbatim + 1024;
}

// The end of a frame that only the file's end (or bytes that are no frame)
// follows: the first place where its CRC-16 comes out right and, short of
// the file's end, where it decodes to a whole frame, with after it bytes
// that may follow the stream or the start of a frame cut off in its header.
// 0 when there is none.
std::size_t FlacFrameScanner::endOfLastFrame(const FlacFrameInfo &header) const
{
    const uint8_t *frame = m_buffer.data() + m_at;
    const std::size_t size = available();
    // Bytes after the last frame only when the header says it is the last.
    const quint64 announced = m_info.totalSamples;
    const bool mayBeFollowed = announced > 0 && m_samples + header.blockSize >= announced;
    uint16_t crc = flacCrc16(frame, header.length + 1);
    for (std::size_t at = header.length + 1; at < size; ++at) {
        crc = flacCrc16(frame + at, 1, crc);
        if (crc != 0)
            continue;
        if (at + 1 == size)
            return size;
        const bool followable = mayBeFollowed || isHeaderCutOff(frame + at + 1, size - (at + 1));
        if (followable && m_decodes && m_decodes(frame, at + 1, header.blockSize))
            return at + 1;
    }
    return 0;
}

// Zero bytes after a frame leave its CRC-16 right: a frame that seems to end
// in zeros may end before them, which only decoding tells (a frame whose CRC
// ends in a zero byte is right both ways by its CRC).
std::size_t FlacFrameScanner::withoutTrailingZeros(const FlacFrameInfo &header,
                                                   std::size_t size) const
{
    const uint8_t *frame = m_buffer.data() + m_at;
    const std::size_t shortest = header.length + 2;
    if (!m_decodes || frame[size - 1] != 0)
        return size;
    std::size_t zeros = size - 1;
    while (zeros > shortest && frame[zeros - 1] == 0)
        --zeros;
    uint16_t crc = flacCrc16(frame, zeros);
    for (std::size_t end = zeros; end < size; ++end) {
        if (crc == 0 && end >= shortest && m_decodes(frame, end, header.blockSize))
            return end;
        crc = flacCrc16(frame + end, 1, crc);
    }
    return size;
}

bool FlacFrameScanner::framesFollow()
{
    for (;;) {
        if (!fill(MaxFlacFrameHeader + 1))
            return false;
        const bool last = m_readTo >= m_end;
        if (available() < 2)
            return false;
        const uint8_t *at = m_buffer.data() + m_at;
        const std::size_t searched = last ? available() - 1 : available() - MaxFlacFrameHeader;
        for (std::size_t i = 0; i < searched; ++i) {
            FlacFrameInfo header;
            if (at[i] == 0xFF && readFlacFrameHeader(at + i, available() - i, &header) &&
                fits(header))
                return true;
        }
        m_at += searched;
        if (last)
            return false;
    }
}

FlacFrameScanner::Next FlacFrameScanner::next(Frame *frame)
{
    if (!fill(MaxFlacFrameHeader))
        return Next::Failed;
    if (available() == 0)
        return Next::End;
    FlacFrameInfo header;
    if (!readFlacFrameHeader(m_buffer.data() + m_at, available(), &header) ||
        (m_started && !fits(header)))
        return notAFrame();
    if (!m_started) {
        m_numberedBySample = header.sampleNumbered;
        m_started = true;
        if (!fits(header))
            return fail(frameFormatMismatch(
                FrameFormat{header.sampleRate, header.channels, header.bitsPerSample}, m_info));
    }
    if (!fill(longestFrame(header) + MaxFlacFrameHeader))
        return Next::Failed;
    const FrameEnd end = frameEnd(header);
    if (end.size == 0)
        return noFrameEnd(end);
    // A whole frame after a gap: libFLAC fills the gap with silence and, as
    // Debian ships it, zeroes the start of this frame; the audio there is lost.
    if (const quint64 gap = gapBefore(header))
        return fail(missingAudioText(gap, m_info.sampleRate));
    // The first frame starts the audio: one numbered later means the frames
    // before it are gone, not that the file was cut short at its end.
    if (m_fromStreamStart && !m_lastSet && sampleNumber(header) > 0)
        return fail(missingAudioText(sampleNumber(header), m_info.sampleRate));
    return handOut(header, end.size, frame);
}

// No frame of the stream starts where the next one should.
FlacFrameScanner::Next FlacFrameScanner::notAFrame()
{
    const uint8_t *start = m_buffer.data() + m_at;
    // Bytes after all the audio the header announces (an unknown tag,
    // zeros) end the stream; anywhere else the frames are damaged.
    if (m_info.totalSamples > 0 && m_samples >= m_info.totalSamples) {
        const qint64 junk = m_end - (m_readTo - qint64(available()));
        if (!framesFollow()) {
            m_junkBytes = junk;
            return m_failure ? Next::Failed : Next::End;
        }
        // Audio after them: the sync was lost on damaged data, not on junk.
        return fail(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
    }
    if (m_readTo >= m_end && isHeaderCutOff(start, available()))
        return fail(cutShort());
    const bool sync = available() >= 2 && start[0] == 0xFF && (start[1] & 0xFE) == 0xF8;
    return fail(describeDecoderError(sync ? FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER
                                          : FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
}

// The frame ends just before a valid header of the stream where the CRC-16
// of the bytes up to it comes out right, or where the stream ends.
FlacFrameScanner::FrameEnd FlacFrameScanner::frameEnd(const FlacFrameInfo &header) const
{
    const uint8_t *start = m_buffer.data() + m_at;
    const quint64 expected = header.number + (header.sampleNumbered ? header.blockSize : 1);
    const std::size_t limit = std::min(longestFrame(header), available());
    FrameEnd end;
    uint16_t crc = 0;
    std::size_t crcTo = 0;
    for (std::size_t at = header.length + 2; at + 1 < limit;) {
        const void *found = std::memchr(start + at, 0xFF, limit - 1 - at);
        if (!found)
            break;
        at = std::size_t(static_cast<const uint8_t *>(found) - start);
        FlacFrameInfo candidate;
        if ((start[at + 1] & 0xFE) == 0xF8 &&
            readFlacFrameHeader(start + at, available() - at, &candidate) && fits(candidate)) {
            crc = flacCrc16(start + crcTo, at - crcTo, crc);
            crcTo = at;
            if (crc == 0) {
                end.size = at;
                break;
            }
            (candidate.number == expected ? end.expectedSeen : end.otherSeen) = true;
        }
        ++at;
    }
    end.toStreamEnd = limit == available() && m_readTo >= m_end;
    if (end.size == 0 && end.toStreamEnd)
        end.size = endOfLastFrame(header);
    if (end.size > 0)
        end.size = withoutTrailingZeros(header, end.size);
    return end;
}

// Why a frame has no end: the next frame's header follows a wrong CRC-16,
// another header of the stream does, the stream ends first, or nothing
// that looks like a frame follows.
FlacFrameScanner::Next FlacFrameScanner::noFrameEnd(const FrameEnd &end)
{
    if (end.expectedSeen)
        return fail(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH));
    if (end.otherSeen)
        return fail(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER));
    if (end.toStreamEnd)
        return fail(cutShort());
    return fail(describeDecoderError(FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC));
}

FlacFrameScanner::Next FlacFrameScanner::handOut(const FlacFrameInfo &header, std::size_t size,
                                                 Frame *frame)
{
    frame->bytes = m_buffer.data() + m_at;
    frame->size = size;
    frame->first = m_samples;
    frame->samples = header.blockSize;
    m_samples += header.blockSize;
    m_lastSet = true;
    m_lastNumber = sampleNumber(header);
    m_lastBlockSize = header.blockSize;
    m_at += size;
    return Next::Frame;
}

} // namespace tessaline
