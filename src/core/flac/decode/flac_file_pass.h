// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <FLAC/stream_decoder.h>
#include <QByteArray>
#include <QtGlobal>

namespace tessaline {

// One pass of libFLAC's decoder over a FLAC file, as the scans and the
// preview make it: no MD5 check, the caller's callbacks, and frames decoded
// one at a time until the stream ends, a callback aborts or the caller has
// what it wants. The decoder is freed when the pass goes.
class FlacFilePass
{
public:
    struct Callbacks
    {
        FLAC__StreamDecoderWriteCallback write = nullptr;
        FLAC__StreamDecoderMetadataCallback metadata = nullptr;
        FLAC__StreamDecoderErrorCallback error = nullptr;
        void *data = nullptr;
    };
    enum class Open { Ready, OutOfMemory, NotOpened };

    FlacFilePass() = default;
    ~FlacFilePass();
    FlacFilePass(const FlacFilePass &) = delete;
    FlacFilePass &operator=(const FlacFilePass &) = delete;

    // `fileName` as the system spells it (QFile::encodeName). The metadata
    // callback hears STREAMINFO, and with `tags` the Vorbis comment too.
    Open open(const QByteArray &fileName, const Callbacks &callbacks, bool tags = false);
    // Reads the metadata blocks, up to the first frame.
    bool readMetadata();
    // After readMetadata(): the next frame written is the one that holds
    // `sample`, starting there.
    bool seek(quint64 sample);
    // Where the decoder has read to: after readMetadata(), the first frame.
    bool position(FLAC__uint64 *offset) const;
    // Decodes frame after frame while `going()` holds, until the stream
    // ends, a callback aborts or the decoder fails.
    template <typename Going> void decodeWhile(Going &&going)
    {
        while (going() && decodeFrame()) {
        }
    }
    // Ends the pass now: no callback comes after.
    void close();

private:
    bool decodeFrame();

    FLAC__StreamDecoder *m_decoder = nullptr;
};

} // namespace tessaline
