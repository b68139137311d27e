// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_run_decoder.h"

#include "core/flac/format/flac_input_file.h"

#include <algorithm>
#include <cstring>

namespace tessaline {

// Builds a 42-byte header: the "fLaC" marker, then a metadata block header (last-block flag set,
// type STREAMINFO, length 34), then the stream's own STREAMINFO.
FlacRunDecoder::FlacRunDecoder(const FlacStreamInfoBytes &streamInfo)
{
    static const uint8_t lead[] = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    std::copy(std::begin(lead), std::end(lead), m_header.begin());
    std::copy(streamInfo.begin(), streamInfo.end(), m_header.begin() + 8);
    // Without the length a decoder never stops early, and without the MD5 it
    // checks nothing across runs.
    uint8_t *info = m_header.data() + 8;
    // The low nibble of byte 13 and bytes 14 to 17 hold the total sample count, and bytes 18 to 33
    // hold the MD5; the high nibble of byte 13 carries bits of the sample size and is kept.
    info[13] &= 0xF0;
    std::fill(info + 14, info + 34, 0);
    // Bits 3 to 1 of byte 12 hold channels minus one; bit 0 of byte 12 and the high nibble of byte
    // 13 hold bits per sample minus one. For example, 0x42 and 0xF0 give 2 channels and 16 bits.
    m_channels = ((info[12] >> 1) & 0x07) + 1;
    m_bitsPerSample = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
}

FlacRunDecoder::~FlacRunDecoder()
{
    if (m_decoder)
        FLAC__stream_decoder_delete(m_decoder);
}

// Only the first reason is kept, so later errors in the same run do not replace it.
void FlacRunDecoder::fail(const QString &reason)
{
    if (!m_failure)
        m_failure = Failure(FailureKind::Damaged, reason);
}

// Creates the decoder with MD5 checking off and feeds it the header through readCallback to read
// the metadata; m_failure is cleared first, so any error reported while reading the metadata
// becomes the result.
Failure FlacRunDecoder::start()
{
    m_decoder = FLAC__stream_decoder_new();
    if (!m_decoder)
        return Failure(FailureKind::Damaged, QStringLiteral("out of memory"));
    FLAC__stream_decoder_set_md5_checking(m_decoder, false);
    const FLAC__StreamDecoderInitStatus init =
        FLAC__stream_decoder_init_stream(m_decoder, readCallback, nullptr, nullptr, nullptr,
                                         nullptr, writeCallback, nullptr, errorCallback, this);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return Failure(
            FailureKind::Damaged,
            QStringLiteral("cannot be decoded: %1").arg(describeDecoderInitStatus(init)));
    // The header is the first input: readCallback serves m_data until m_read reaches m_size.
    m_data = m_header.data();
    m_size = m_header.size();
    m_read = 0;
    m_failure = Failure();
    if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder))
        fail(describeDecoderState(FLAC__stream_decoder_get_state(m_decoder)));
    return m_failure;
}

Failure FlacRunDecoder::decode(const uint8_t *bytes, std::size_t size, const FrameSink &sink)
{
    if (!m_decoder) {
        // A failed start deletes the decoder, so the next decode() starts again from the
        // beginning.
        if (const Failure started = start()) {
            if (m_decoder)
                FLAC__stream_decoder_delete(m_decoder);
            m_decoder = nullptr;
            return started;
        }
    }
    // A failure belongs to one run only: a damaged run does not mark the next one.
    m_failure = Failure();
    // A flush forgets the frame before: nothing between two runs is made up.
    if (!FLAC__stream_decoder_flush(m_decoder)) {
        fail(describeDecoderState(FLAC__stream_decoder_get_state(m_decoder)));
        return m_failure;
    }
    m_data = bytes;
    m_size = size;
    m_read = 0;
    // The sink is reachable only while this run is processed; it is null during start(), so
    // writeCallback calls nothing then.
    m_sink = &sink;
    const bool done = FLAC__stream_decoder_process_until_end_of_stream(m_decoder);
    m_sink = nullptr;
    // Unread bytes mean libFLAC stopped before the end of the run, so the run fails even when
    // processing returned true.
    if (!done || m_read < m_size)
        fail(describeDecoderState(FLAC__stream_decoder_get_state(m_decoder)));
    return m_failure;
}

FLAC__StreamDecoderReadStatus FlacRunDecoder::readCallback(const FLAC__StreamDecoder *,
                                                           FLAC__byte buffer[], size_t *bytes,
                                                           void *data)
{
    auto *self = static_cast<FlacRunDecoder *>(data);
    // Hands over no more than was asked for and no more than is left; when nothing is left, the
    // callback reports the end of the stream, which ends process_until_end_of_stream.
    const std::size_t count = std::min(*bytes, self->m_size - self->m_read);
    *bytes = count;
    if (count == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    std::memcpy(buffer, self->m_data + self->m_read, count);
    self->m_read += count;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacRunDecoder::writeCallback(const FLAC__StreamDecoder *,
                                                             const FLAC__Frame *frame,
                                                             const FLAC__int32 *const buffer[],
                                                             void *data)
{
    auto *self = static_cast<FlacRunDecoder *>(data);
    if (self->m_failure)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // Every frame must match the channels and bits of STREAMINFO, because the sink is given planes
    // in the stream's format.
    if (frame->header.channels != self->m_channels ||
        frame->header.bits_per_sample != self->m_bitsPerSample) {
        self->fail(QStringLiteral("a frame's format differs from the stream's"));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // A sink that returns false aborts decoding, and the run fails as "stopped".
    if (self->m_sink && !(*self->m_sink)(buffer, frame->header.blocksize)) {
        self->fail(QStringLiteral("stopped"));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacRunDecoder::errorCallback(const FLAC__StreamDecoder *,
                                   FLAC__StreamDecoderErrorStatus status, void *data)
{
    // Every error libFLAC reports, such as lost sync or a bad CRC, marks the run as Damaged with
    // libFLAC's description.
    static_cast<FlacRunDecoder *>(data)->fail(describeDecoderError(status));
}

} // namespace tessaline
