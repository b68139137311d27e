// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/decode/flac_file_pass.h"

namespace tessaline {

FlacFilePass::~FlacFilePass()
{
    close();
}

FlacFilePass::Open FlacFilePass::open(const QByteArray &fileName, const Callbacks &callbacks,
                                      bool tags)
{
    // Opening again first drops any earlier decoder, so one pass object can serve several files in
    // turn.
    close();
    m_decoder = FLAC__stream_decoder_new();
    if (!m_decoder)
        return Open::OutOfMemory;
    FLAC__stream_decoder_set_md5_checking(m_decoder, false);
    // libFLAC answers STREAMINFO by default; the Vorbis comment reaches the callback only when
    // asked for here.
    if (tags)
        FLAC__stream_decoder_set_metadata_respond(m_decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_file(m_decoder, fileName.constData(), callbacks.write,
                                       callbacks.metadata, callbacks.error,
                                       callbacks.data) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        // A failed init leaves the decoder allocated, so it is freed and m_decoder reset, which
        // makes every later call a no-op.
        FLAC__stream_decoder_delete(m_decoder);
        m_decoder = nullptr;
        return Open::NotOpened;
    }
    return Open::Ready;
}

bool FlacFilePass::readMetadata()
{
    // Each of these calls returns false when no decoder is open, rather than using a null pointer.
    return m_decoder && FLAC__stream_decoder_process_until_end_of_metadata(m_decoder);
}

bool FlacFilePass::seek(quint64 sample)
{
    return m_decoder && FLAC__stream_decoder_seek_absolute(m_decoder, sample);
}

bool FlacFilePass::position(FLAC__uint64 *offset) const
{
    return m_decoder && FLAC__stream_decoder_get_decode_position(m_decoder, offset);
}

bool FlacFilePass::decodeFrame()
{
    if (!m_decoder || !FLAC__stream_decoder_process_single(m_decoder))
        return false;
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(m_decoder);
    // A successful call alone does not mean a frame came: the state tells end of stream or an
    // abort by a callback, and either one ends decodeWhile.
    return state != FLAC__STREAM_DECODER_END_OF_STREAM && state != FLAC__STREAM_DECODER_ABORTED;
}

void FlacFilePass::close()
{
    if (!m_decoder)
        return;
    // finish before delete releases the file; once m_decoder is null, close may be called again
    // harmlessly.
    FLAC__stream_decoder_finish(m_decoder);
    FLAC__stream_decoder_delete(m_decoder);
    m_decoder = nullptr;
}

} // namespace tessaline
