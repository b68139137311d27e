// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_copy_piece.h"

#include "core/flac/format/flac_frame.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/format/flac_metadata_blocks.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tessaline {

namespace {

// Each piece gets one seek point per ten seconds of its planned length. At 44100 Hz the spacing is
// 441000 samples, so a planned 7938000 samples gives 18 points: targets 0 up to 7497000, since
// 7938000 itself is not below the length.
constexpr unsigned SeekPointSeconds = 10;
constexpr unsigned PaddingBytes = 8192; // room for taggers to edit in place
// appendFrame writes m_out to the file once it holds 256 KiB, so memory stays bounded whatever the
// piece's length.
constexpr std::size_t WriteBlockBytes = std::size_t(256) << 10;
// Sets the lower bound for the block size in encodePending and the threshold in needsSamples.
constexpr unsigned ShortestBlock = 16; // only the last block may be shorter
// The STREAMINFO body length. Its block starts after the 4-byte marker and a 4-byte block header,
// so its body sits at offset 8.
constexpr std::size_t StreamInfoBytes = 34;
// One seek point is 8 bytes of sample, 8 of offset and 2 of frame samples, as seekTable() writes
// them.
constexpr std::size_t SeekPointBytes = 18;

// Most significant byte first: value 0x012345 with 3 bytes appends 01 23 45. Bits above `bytes`
// are dropped.
void putBigEndian(uint64_t value, int bytes, std::vector<uint8_t> &out)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

// Nothing is created here; open() must come before any frame or sample.
FlacCopyPiece::FlacCopyPiece(const QString &finalPath, const FlacCopyFormat &format,
                             const QList<const FLAC__StreamMetadata *> &copied)
    : m_file(finalPath), m_format(format), m_copied(copied)
{}

// discard() runs here even after commit, and it also drops any samples still pending.
FlacCopyPiece::~FlacCopyPiece()
{
    discard();
}

// Each text failure of this class is reported as a writing failure.
bool FlacCopyPiece::fail(const QString &reason)
{
    return fail(Failure(FailureKind::Writing, reason));
}

// Only the first failure is kept, so a later one cannot hide the cause. It returns false so that
// callers can end with `return fail(...)`.
bool FlacCopyPiece::fail(const Failure &failure)
{
    if (!m_failure)
        m_failure = failure;
    discard();
    return false;
}

Failure FlacCopyPiece::open()
{
    return outcome(create());
}

// The seek points are laid out before the header, because writeHeader reserves room for exactly
// their number. With no planned length or no sample rate, the piece has no seek table.
bool FlacCopyPiece::create()
{
    if (const Failure created = m_file.create())
        return fail(created);
    if (m_format.plannedSamples > 0 && m_format.sampleRate > 0) {
        const quint64 spacing = quint64(SeekPointSeconds) * m_format.sampleRate;
        for (quint64 target = 0; target < m_format.plannedSamples; target += spacing)
            m_points.push_back(SeekPoint{target});
    }
    return writeHeader();
}

// Layout: marker, STREAMINFO filled with zeros, the copied blocks, the zeroed seek table, then
// padding. m_out is still empty and nothing is written yet, so m_out offsets are file offsets
// here.
bool FlacCopyPiece::writeHeader()
{
    // Room for every block at once: growing by steps would copy a picture
    // over and over.
    std::size_t size = 4 + 4 + StreamInfoBytes + 4 + PaddingBytes +
                       (m_points.empty() ? 0 : 4 + m_points.size() * SeekPointBytes);
    for (const FLAC__StreamMetadata *block : std::as_const(m_copied))
        size += 4 + block->length;
    m_out.reserve(m_out.size() + size);
    static const uint8_t marker[] = {'f', 'L', 'a', 'C'};
    m_out.insert(m_out.end(), marker, marker + 4);
    // STREAMINFO must be the first block. Its body depends on every frame, so finish() writes it
    // in place at offset 8.
    appendBlockHeader(FLAC__METADATA_TYPE_STREAMINFO, false, StreamInfoBytes, m_out);
    m_out.resize(m_out.size() + StreamInfoBytes); // written at the end
    for (const FLAC__StreamMetadata *block : std::as_const(m_copied)) {
        if (!appendFlacBlock(block, false, m_out))
            return fail(QStringLiteral("a metadata block of the input cannot be copied to %1")
                            .arg(m_file.name()));
    }
    // The offset is taken after the header and before the zeroed body, so writeAt later lands on
    // the points themselves.
    if (!m_points.empty()) {
        appendBlockHeader(FLAC__METADATA_TYPE_SEEKTABLE, false, m_points.size() * SeekPointBytes,
                          m_out);
        m_seekTableAt = qint64(m_out.size());
        m_out.resize(m_out.size() + m_points.size() * SeekPointBytes); // written at the end
    }
    // Padding is the only block flagged last, so every block before it is appended with the last
    // flag clear.
    appendBlockHeader(FLAC__METADATA_TYPE_PADDING, true, PaddingBytes, m_out);
    m_out.resize(m_out.size() + PaddingBytes);
    m_firstFrameAt = qint64(m_out.size());
    // The header goes to disk at once; frame offsets count from m_firstFrameAt against m_written.
    return flush();
}

// With stereo, 10 pending samples are 20 values, below 16 × 2 = 32, so the next frame must join
// them as samples.
bool FlacCopyPiece::needsSamples() const
{
    // A head shorter than a block may only end a stream.
    return !m_pending.empty() && m_pending.size() < std::size_t(ShortestBlock) * m_format.channels;
}

Failure FlacCopyPiece::addFrame(const uint8_t *frame, std::size_t size, unsigned samples)
{
    return outcome(addFrameBytes(frame, size, samples));
}

// Pending samples are encoded before this frame is copied, so the piece's samples stay in input
// order.
bool FlacCopyPiece::addFrameBytes(const uint8_t *frame, std::size_t size, unsigned samples)
{
    // A file that was never opened, or was discarded, takes no frames. outcome() then gives the
    // kept failure.
    if (!m_file.isOpen())
        return false;
    if (!m_pending.empty() && !encodePending())
        return false;
    return appendFrame(frame, size, samples);
}

// Only buffers the samples, interleaved channel by channel. They are encoded when the next whole
// frame is added or at commit.
Failure FlacCopyPiece::addSamples(const int32_t *const planes[], unsigned from, unsigned count)
{
    if (!m_file.isOpen())
        return outcome(false);
    for (unsigned i = from; i < from + count; ++i) {
        for (unsigned c = 0; c < m_format.channels; ++c)
            m_pending.push_back(planes[c][i]);
    }
    return Failure();
}

// The frame is rewritten with a variable-blocksize header that carries m_samples as its first
// sample. The piece therefore numbers its own samples from zero, whatever the frame held in the
// input.
bool FlacCopyPiece::appendFrame(const uint8_t *frame, std::size_t size, unsigned samples)
{
    const std::size_t before = m_out.size();
    if (!appendVariableFrame(frame, size, m_samples, m_out))
        return fail(
            QStringLiteral("a frame of the input cannot be copied to %1").arg(m_file.name()));
    const unsigned bytes = unsigned(m_out.size() - before);
    // The offset is counted from the first frame. With m_written 8300 and m_firstFrameAt 8300, a
    // frame 5000 bytes into m_out is at offset 5000.
    const quint64 offset = quint64(m_written) + before - quint64(m_firstFrameAt);
    // Every point whose target falls before this frame's end takes this frame, so one long frame
    // may fill several points. A frame at 438272 of 4096 samples ends at 442368, which passes
    // target 441000, so that point gets sample 438272.
    while (m_nextPoint < m_points.size() && m_points[m_nextPoint].target < m_samples + samples) {
        m_points[m_nextPoint].sample = m_samples;
        m_points[m_nextPoint].offset = offset;
        m_points[m_nextPoint].samples = samples;
        ++m_nextPoint;
    }
    if (m_frames > 0) {
        // The block before this one is not the last: it counts for the minimum.
        m_minBlock = m_minBlock ? std::min(m_minBlock, m_lastBlock) : m_lastBlock;
    }
    m_lastBlock = samples;
    m_maxBlock = std::max(m_maxBlock, samples);
    // Zero means no frame yet, since a written frame is never zero bytes.
    m_minFrame = m_minFrame ? std::min(m_minFrame, bytes) : bytes;
    m_maxFrame = std::max(m_maxFrame, bytes);
    m_samples += samples;
    ++m_frames;
    return m_out.size() < WriteBlockBytes || flush();
}

// libFLAC's write callback, with `data` set to this piece.
FLAC__StreamEncoderWriteStatus FlacCopyPiece::encoded(const FLAC__StreamEncoder *,
                                                      const FLAC__byte buffer[], size_t bytes,
                                                      uint32_t samples, uint32_t, void *data)
{
    auto *self = static_cast<FlacCopyPiece *>(data);
    // Only frames carry samples; the encoder's own header is not wanted.
    if (samples > 0 && !self->m_encodeFailure && !self->appendFrame(buffer, bytes, samples))
        self->m_encodeFailure = self->m_failure;
    return self->m_encodeFailure ? FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR
                                 : FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// m_pending is cleared whether encoding works or not.
bool FlacCopyPiece::encodePending()
{
    const std::size_t count = m_pending.size() / m_format.channels;
    if (count == 0)
        return true;
    // Blocks of nearly equal length, none longer than the input's.
    const std::size_t blocks = (count + m_format.blockSize - 1) / m_format.blockSize;
    const unsigned blockSize =
        unsigned(std::max<std::size_t>((count + blocks - 1) / blocks, ShortestBlock));
    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    if (!encoder)
        return fail(QStringLiteral("out of memory"));
    FLAC__stream_encoder_set_streamable_subset(encoder, false);
    FLAC__stream_encoder_set_channels(encoder, m_format.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, m_format.bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, m_format.sampleRate);
    // Level 5: only a few samples are encoded again at each cut, and a higher
    // level saves next to nothing on them while costing time on every cut
    // (bench/README.md).
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_blocksize(encoder, blockSize);
    // Reset on each pass, so only a failure from this encoding stops it.
    m_encodeFailure = Failure();
    bool done = FLAC__stream_encoder_init_stream(encoder, encoded, nullptr, nullptr, nullptr,
                                                 this) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    done = done &&
           FLAC__stream_encoder_process_interleaved(encoder, m_pending.data(), unsigned(count));
    // finish() runs even after a failed process call: it hands the last frame to `encoded` and
    // must precede delete.
    done = FLAC__stream_encoder_finish(encoder) && done;
    // The state is read before the encoder is deleted.
    const QString state = describeEncoderState(FLAC__stream_encoder_get_state(encoder));
    FLAC__stream_encoder_delete(encoder);
    m_pending.clear();
    // A failure in writing a frame is reported rather than the encoder's state, which would only
    // echo it.
    if (m_encodeFailure)
        return fail(m_encodeFailure);
    if (!done)
        return fail(QStringLiteral("encoding %1 failed: %2").arg(m_file.name(), state));
    return true;
}

// 34 bytes: 2 and 2 for the minimum and maximum block, 3 and 3 for the minimum and maximum frame,
// then 8 packed bits (20 for the rate, 3 for channels−1, 5 for bits−1, 36 for total samples), then
// 16 of MD5.
std::vector<uint8_t> FlacCopyPiece::streamInfo(const QByteArray &md5) const
{
    std::vector<uint8_t> out;
    // With a single frame m_minBlock is still 0, so that frame's block is the minimum.
    const unsigned minBlock = m_minBlock ? std::min(m_minBlock, m_maxBlock) : m_lastBlock;
    putBigEndian(minBlock, 2, out);
    putBigEndian(m_maxBlock, 2, out);
    putBigEndian(m_minFrame, 3, out);
    putBigEndian(m_maxFrame, 3, out);
    // For 44100 Hz, 2 channels and 16 bits, the packed value is 44100 << 44, 1 << 41 and 15 << 36,
    // ORed with the sample count cut to 36 bits.
    const uint64_t packed =
        (uint64_t(m_format.sampleRate) << 44) | (uint64_t(m_format.channels - 1) << 41) |
        (uint64_t(m_format.bitsPerSample - 1) << 36) | (m_samples & ((uint64_t(1) << 36) - 1));
    putBigEndian(packed, 8, out);
    // Any `md5` not 16 bytes long, empty included, is written as 16 zero bytes.
    const QByteArray digest = md5.size() == 16 ? md5 : QByteArray(16, '\0');
    out.insert(out.end(), digest.cbegin(), digest.cend());
    return out;
}

// A point whose target the piece never reached keeps its placeholder sample, written with offset
// and samples zero.
std::vector<uint8_t> FlacCopyPiece::seekTable() const
{
    std::vector<uint8_t> out;
    for (const SeekPoint &point : m_points) {
        const bool set = point.sample != FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER;
        putBigEndian(point.sample, 8, out);
        putBigEndian(set ? point.offset : 0, 8, out);
        putBigEndian(set ? point.samples : 0, 2, out);
    }
    return out;
}

Failure FlacCopyPiece::commit(const QByteArray &md5)
{
    return outcome(finish(md5));
}

// Order matters: the tail samples are encoded and every frame is flushed first, because STREAMINFO
// and the seek table are built from those frames. Only then is the file published.
bool FlacCopyPiece::finish(const QByteArray &md5)
{
    if (!m_file.isOpen())
        return false;
    if (!encodePending() || !flush())
        return false;
    // Patched in place with pwrite, since the file's bytes before them are already written.
    if (!writeAt(8, streamInfo(md5)) ||
        (m_seekTableAt >= 0 && !writeAt(m_seekTableAt, seekTable())))
        return fail(m_file.failure("write", errno));
    if (const Failure published = m_file.publish())
        return fail(published);
    return true;
}

void FlacCopyPiece::discard()
{
    m_file.discard();
    m_pending.clear();
}

// m_written grows only here, and appendFrame counts its offsets from it.
bool FlacCopyPiece::flush()
{
    if (!m_file.writeAll(m_out.data(), m_out.size()))
        return fail(m_file.failure("write", errno));
    m_written += qint64(m_out.size());
    m_out.clear();
    return true;
}

// Writes at `offset` without moving the file position. It succeeds only when one call writes every
// byte.
bool FlacCopyPiece::writeAt(qint64 offset, const std::vector<uint8_t> &bytes)
{
    return ::pwrite(m_file.descriptor(), bytes.data(), bytes.size(), off_t(offset)) ==
           ssize_t(bytes.size());
}

} // namespace tessaline
