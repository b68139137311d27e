// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FLAC files built and read by hand for the cutter's tests: real libFLAC for
// encoding and decoding, byte-level edits for what no encoder writes.

#include "audio_fixtures.h"
#include "flac_frame_encoder.h"

#include <FLAC/stream_decoder.h>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <cmath>
#include <vector>

namespace fixtures {

// Empty both when the file cannot be opened and when it is empty.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's contents; true only when every byte was written.
inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// What libFLAC decodes a file to, with its header's claims.
struct Decoded
{
    bool ok = false;
    bool md5Ok = false; // the header's MD5 matches (or is unset)
    unsigned rate = 0, channels = 0, bps = 0;
    // The samples per channel that STREAMINFO claims, which may differ from length().
    quint64 headerTotal = 0;
    // Set by the metadata callback when any byte of the header's MD5 is non-zero.
    bool md5Set = false;
    std::vector<FLAC__int32> samples; // interleaved
    // samples per channel
    quint64 length() const { return channels ? samples.size() / channels : 0; }
};

// Three callbacks share one Context through libFLAC's client-data pointer: write appends samples,
// metadata copies STREAMINFO, and error raises a flag. If init fails, the result keeps ok false
// and every field zero.
inline Decoded decodeFlac(const QString &path)
{
    struct Context
    {
        Decoded d;
        bool error = false;
    } context;
    FLAC__StreamDecoder *decoder = FLAC__stream_decoder_new();
    // MD5 checking has to be switched on before init, or finish has no sum to compare.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    auto write = [](const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                    const FLAC__int32 *const buffer[], void *data) {
        auto *c = static_cast<Context *>(data);
        // Sample i of each channel is appended in channel order, so a stereo frame gives L0 R0 L1
        // R1 and so on.
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned ch = 0; ch < frame->header.channels; ++ch)
                c->d.samples.push_back(buffer[ch][i]);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto metadata = [](const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data) {
        auto *c = static_cast<Context *>(data);
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto &si = block->data.stream_info;
        c->d.rate = si.sample_rate;
        c->d.channels = si.channels;
        c->d.bps = si.bits_per_sample;
        c->d.headerTotal = si.total_samples;
        for (FLAC__byte b : si.md5sum)
            c->d.md5Set = c->d.md5Set || b;
    };
    // Any reported error, such as lost sync or a bad CRC, marks the decode failed even if libFLAC
    // reads on to the end.
    auto error = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data) {
        static_cast<Context *>(data)->error = true;
    };
    if (FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), write,
                                       metadata, error,
                                       &context) == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        // finish returns false only when MD5 checking found the decoded audio differs from the
        // header's sum.
        context.d.ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) && !context.error;
        context.d.md5Ok = FLAC__stream_decoder_finish(decoder);
    }
    FLAC__stream_decoder_delete(decoder);
    return context.d;
}

// Where each frame of a file starts, as libFLAC reads it, and where the last
// one ends (the last entry).
inline QList<qint64> frameOffsets(const QString &path)
{
    // The decoder is kept in the context because the write callback needs it to ask for the byte
    // position.
    struct Context
    {
        FLAC__StreamDecoder *decoder = nullptr;
        QList<qint64> offsets;
    } context;
    context.decoder = FLAC__stream_decoder_new();
    auto write = [](const FLAC__StreamDecoder *, const FLAC__Frame *, const FLAC__int32 *const[],
                    void *data) {
        auto *c = static_cast<Context *>(data);
        FLAC__uint64 position = 0;
        // In the write callback the position is just past the frame just decoded, which is also
        // where the next frame begins; n frames give n + 1 entries.
        if (FLAC__stream_decoder_get_decode_position(c->decoder, &position))
            c->offsets.append(qint64(position));
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto error = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {};
    if (FLAC__stream_decoder_init_file(context.decoder, QFile::encodeName(path).constData(), write,
                                       nullptr, error,
                                       &context) == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        FLAC__uint64 position = 0;
        // After the metadata the position is the first frame's start, the list's first entry.
        if (FLAC__stream_decoder_process_until_end_of_metadata(context.decoder) &&
            FLAC__stream_decoder_get_decode_position(context.decoder, &position))
            context.offsets.append(qint64(position));
        FLAC__stream_decoder_process_until_end_of_stream(context.decoder);
        FLAC__stream_decoder_finish(context.decoder);
    }
    FLAC__stream_decoder_delete(context.decoder);
    return context.offsets;
}

// The metadata blocks (type, data) in the file's order; after an ID3v2 tag too.
inline QList<QPair<int, QByteArray>> metadataBlocks(const QString &path)
{
    const QByteArray data = readAll(path);
    qsizetype pos = 0;
    // An ID3v2 size is synchsafe: four bytes of 7 bits. Each tag skips its 10-byte header, its
    // body, and a 10-byte footer when bit 0x10 of byte 5 is set. Worked: prependId3v2's tag has a
    // 58-byte body and a footer, so `pos` moves to 78.
    while (data.mid(pos, 3) == "ID3" && data.size() >= pos + 10) {
        auto b = [&](int i) { return quint32(quint8(data.at(pos + i)) & 0x7f); };
        pos += 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9)) +
               ((data.at(pos + 5) & 0x10) ? 10 : 0);
    }
    QList<QPair<int, QByteArray>> blocks;
    // Without the marker there is nothing to read and the list is empty.
    if (data.mid(pos, 4) != "fLaC")
        return blocks;
    pos += 4;
    // Stops after the block flagged last, or when fewer than four header bytes remain.
    for (bool last = false; !last && pos + 4 <= data.size();) {
        const auto header = quint8(data.at(pos));
        last = header & 0x80;
        const int length = (quint8(data.at(pos + 1)) << 16) | (quint8(data.at(pos + 2)) << 8) |
                           quint8(data.at(pos + 3));
        blocks.append({header & 0x7f, data.mid(pos + 4, length)});
        pos += 4 + length;
    }
    return blocks;
}

// Types are FLAC's numbers (4 VORBIS_COMMENT, 6 PICTURE); several blocks of one type come in file
// order.
inline QList<QByteArray> blocksOfType(const QString &path, int type)
{
    QList<QByteArray> found;
    for (const auto &block : metadataBlocks(path))
        if (block.first == type)
            found.append(block.second);
    return found;
}

// The fields of the VORBIS_COMMENT block, without the vendor string (which
// every encoder writes its own).
inline QList<QByteArray> commentFields(const QString &path)
{
    QList<QByteArray> fields;
    const QList<QByteArray> blocks = blocksOfType(path, 4);
    if (blocks.isEmpty())
        return fields;
    const QByteArray &b = blocks.first();
    qsizetype pos = 0;
    // Vorbis comment lengths are little-endian, unlike FLAC's big-endian block headers; each call
    // reads at `pos` and moves it on by 4.
    auto le32 = [&]() {
        const quint32 v = qFromLittleEndian<quint32>(b.constData() + pos);
        pos += 4;
        return v;
    };
    // Skips the vendor string: le32 first moves `pos` past the length field, then its value is
    // added.
    pos += le32();
    // Each field is a 32-bit length followed by that many bytes, as many as the block's own count
    // says.
    for (quint32 n = le32(); n > 0; --n) {
        const quint32 length = le32();
        fields.append(b.mid(pos, length));
        pos += length;
    }
    return fields;
}

// Puts a metadata block right after STREAMINFO.
inline bool insertBlock(const QString &path, int type, const QByteArray &payload)
{
    const QByteArray data = readAll(path);
    // Only a file whose first block is STREAMINFO (type 0) is changed.
    if (!data.startsWith("fLaC") || (quint8(data.at(4)) & 0x7f) != 0)
        return false;
    // The new block takes over STREAMINFO's last-block flag, so when STREAMINFO stood alone the
    // new block becomes last.
    const bool streamInfoLast = quint8(data.at(4)) & 0x80;
    // 42 bytes: the marker, STREAMINFO's 4-byte header and its fixed 34 bytes of data.
    QByteArray result = data.left(42);
    // A zero byte clears the last flag and keeps type 0.
    result[4] = char(0);
    QByteArray header(4, 0);
    header[0] = char(type | (streamInfoLast ? 0x80 : 0));
    // A 24-bit big-endian length; each char cast keeps the low byte of its shift.
    header[1] = char(payload.size() >> 16);
    header[2] = char(payload.size() >> 8);
    header[3] = char(payload.size());
    return writeAll(path, result + header + payload + data.mid(42));
}

// The data of a VORBIS_COMMENT block that says it holds `claimed` comments
// and holds `comments`: a damaged block when they differ.
inline QByteArray tagBlockData(const QByteArray &vendor, quint32 claimed,
                               const QList<QByteArray> &comments)
{
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // The count written is `claimed`, not comments.size(), so a block can say 5 and hold 2.
    QByteArray data = le32(quint32(vendor.size())) + vendor + le32(claimed);
    for (const QByteArray &comment : comments)
        data += le32(quint32(comment.size())) + comment;
    return data;
}

// Puts `payload` in place of the data of the first block of `type`, its
// header's length set to match.
inline bool replaceBlock(const QString &path, int type, const QByteArray &payload)
{
    const QByteArray data = readAll(path);
    if (!data.startsWith("fLaC"))
        return false;
    for (qsizetype pos = 4; pos + 4 <= data.size();) {
        const auto header = quint8(data.at(pos));
        const int length = (quint8(data.at(pos + 1)) << 16) | (quint8(data.at(pos + 2)) << 8) |
                           quint8(data.at(pos + 3));
        // The header byte is kept, so the block keeps its type and its last-block flag.
        if ((header & 0x7f) == type) {
            QByteArray head(4, 0);
            head[0] = char(header);
            head[1] = char(payload.size() >> 16);
            head[2] = char(payload.size() >> 8);
            head[3] = char(payload.size());
            return writeAll(path, data.left(pos) + head + payload + data.mid(pos + 4 + length));
        }
        // Reaching the last block without a match leaves the file untouched.
        if (header & 0x80)
            return false;
        pos += 4 + length;
    }
    return false;
}

// Changes the length the header announces (samples per channel, 36 bits).
inline bool setHeaderTotal(const QString &path, quint64 total)
{
    QByteArray data = readAll(path);
    if (!data.startsWith("fLaC"))
        return false;
    // Byte 21 is STREAMINFO's byte 13 (after the 4-byte marker and 4-byte header): its high nibble
    // ends bits-per-sample and is kept, its low nibble holds bits 32-35 of the total.
    const int at = 8 + 13;
    data[at] = char((quint8(data.at(at)) & 0xf0) | ((total >> 32) & 0x0f));
    // The low 32 bits follow, most significant first. Worked: 0x123456789 puts 1 in the low
    // nibble, then 23 45 67 89.
    for (int i = 0; i < 4; ++i)
        data[at + 1 + i] = char(total >> (24 - 8 * i));
    return writeAll(path, data);
}

// Puts another sample rate or channel count into STREAMINFO only, as a tool
// that writes a wrong header does; the frames keep their own.
inline bool setHeaderFormat(const QString &path, unsigned rate, unsigned channels)
{
    QByteArray data = readAll(path);
    if (!data.startsWith("fLaC"))
        return false;
    // Byte 18 starts the packed 20-bit rate, 3-bit channels minus one and 5-bit bits-per-sample
    // minus one.
    const int at = 8 + 10;
    // Worked: 48000 (0x0BB80) gives 0x0B, then 0xB8, then a high nibble of 0.
    data[at] = char(rate >> 12);
    data[at + 1] = char(rate >> 4);
    // Two channels put 1 into the three bits above the lowest, which is the top bit of
    // bits-per-sample and is kept.
    data[at + 2] =
        char(((rate & 0x0f) << 4) | ((channels - 1) << 1) | (quint8(data.at(at + 2)) & 1));
    return writeAll(path, data);
}

inline bool flipHeaderMd5(const QString &path)
{
    QByteArray data = readAll(path);
    if (!data.startsWith("fLaC"))
        return false;
    // Bytes 26-41 are STREAMINFO's 16-byte MD5; inverting each makes every byte differ from the
    // stored sum.
    for (int i = 8 + 18; i < 8 + 34; ++i)
        data[i] = char(~data.at(i));
    return writeAll(path, data);
}

// An ID3v2.4 tag with one TIT2 frame in front of the stream; with a footer.
inline bool prependId3v2(const QString &path)
{
    // The first byte is ID3's text encoding, 3 meaning UTF-8; with 15 characters the text is 16
    // bytes.
    const QByteArray text = QByteArray("\x03", 1) + "Tagged in front";
    QByteArray frame = "TIT2";
    // A 32-bit size whose last byte holds the text's length, then two flag bytes: the frame is 4 +
    // 4 + 2 + 16 = 26 bytes.
    frame += char(0) + QByteArray(1, 0) + QByteArray(1, 0) + char(text.size());
    frame += QByteArray(2, 0) + text;
    const QByteArray body = frame + QByteArray(32, 0); // frames, then padding
    auto header = [&](const char *id) {
        QByteArray h(id, 3);
        // Version 4, revision 0, and flag 0x10 announcing a footer, which repeats the header under
        // "3DI".
        h += char(4) + QByteArray(1, 0) + char(0x10);
        const quint32 n = quint32(body.size());
        // Synchsafe, 7 bits per byte: the body of 26 + 32 = 58 bytes gives 00 00 00 3A.
        h += char((n >> 21) & 0x7f) + QByteArray(1, char((n >> 14) & 0x7f)) +
             QByteArray(1, char((n >> 7) & 0x7f)) + QByteArray(1, char(n & 0x7f));
        return h;
    };
    // The tag goes in front of the unchanged file, so a reader must skip 10 + 58 + 10 = 78 bytes
    // to reach "fLaC".
    return writeAll(path, header("ID3") + body + header("3DI") + readAll(path));
}

// Raw signed little-endian PCM to FLAC with the flac tool (8 and 32 bits,
// which ffmpeg's encoder does not write).
inline bool rawToFlac(const QString &raw, const QString &out, int bps, int channels, int rate)
{
    // -s keeps the tool quiet and -f lets it overwrite `out`; the raw-format options describe the
    // headerless input.
    return runTool(QStandardPaths::findExecutable("flac"),
                   {"-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                    QStringLiteral("--bps=%1").arg(bps),
                    QStringLiteral("--channels=%1").arg(channels),
                    QStringLiteral("--sample-rate=%1").arg(rate), "-o", out, raw});
}

namespace detail {

// FLAC's frame-header CRC-8: polynomial 0x07, starting at 0, most significant bit first.
inline quint8 crc8(const QByteArray &data)
{
    quint8 crc = 0;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    return crc;
}

// FLAC's frame-footer CRC-16: polynomial 0x8005, starting at 0, over every frame byte before it.
inline quint16 crc16(const QByteArray &data)
{
    quint16 crc = 0;
    for (char c : data) {
        crc ^= quint16(quint8(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

// FLAC's UTF-8-like coding of frame and sample numbers.
inline QByteArray codedNumber(quint64 v)
{
    // Values below 128 take a single byte.
    if (v < 0x80)
        return QByteArray(1, char(v));
    // Each further byte carries 6 bits; the first has extra + 1 leading ones, then the value's top
    // bits.
    int extra = v < 0x800           ? 1
                : v < 0x10000       ? 2
                : v < 0x200000      ? 3
                : v < 0x4000000     ? 4
                : v < 0x80000000ull ? 5
                                    : 6;
    // Worked: 4096 needs extra 2, so the first byte is 0xE0 | 1 = 0xE1, followed by 0x80 and 0x80.
    QByteArray out(1, char(((0xff00 >> (extra + 1)) & 0xff) | (v >> (6 * extra))));
    // The seven-byte form's first byte is 0xFE, with no value bits.
    if (extra == 6)
        out[0] = char(0xfe);
    for (int i = extra - 1; i >= 0; --i)
        out += char(0x80 | ((v >> (6 * i)) & 0x3f));
    return out;
}

// The count of leading ones is the coded length; a clear top bit means one byte. 0xE1 gives 3.
inline int codedLength(quint8 first)
{
    int ones = 0;
    while (ones < 8 && (first & (0x80 >> ones)))
        ++ones;
    return ones == 0 ? 1 : ones;
}

// Rewrites a fixed-blocksize frame as a variable-blocksize one starting at `sample`.
inline QByteArray asVariableFrame(const QByteArray &frame, quint64 sample)
{
    // Byte 2 holds the block-size code in its high nibble and the sample-rate code in its low one.
    const int blockCode = quint8(frame.at(2)) >> 4;
    const int rateCode = quint8(frame.at(2)) & 0x0f;
    const int numberLength = codedLength(quint8(frame.at(4)));
    // Codes 6 and 7 put the block size after the number as 8 or 16 bits; rate codes 12 and 13-14
    // put the rate there as 8 or 16 bits. These bytes are copied unchanged.
    const int extra = (blockCode == 6   ? 1
                       : blockCode == 7 ? 2
                                        : 0) +
                      (rateCode == 12                       ? 1
                       : (rateCode == 13 || rateCode == 14) ? 2
                                                            : 0);
    QByteArray header = frame.left(4);
    // 0xF9 sets the blocking-strategy bit: variable block size, so the coded number is a sample
    // number, not a frame number.
    header[1] = char(0xf9);
    // The header can grow, from one byte for frame 1 to three for sample 4096, so both CRCs are
    // computed anew.
    header += codedNumber(sample) + frame.mid(4 + numberLength, extra);
    header += char(crc8(header));
    // The body starts after the old CRC-8; the last two bytes, the old CRC-16, are left off.
    const qsizetype bodyStart = 4 + numberLength + extra + 1;
    QByteArray out = header + frame.mid(bodyStart, frame.size() - bodyStart - 2);
    const quint16 crc = crc16(out);
    return out + char(crc >> 8) + char(crc & 0xff);
}

} // namespace detail

// The frames libFLAC writes for the interleaved samples `pcm`, one per entry.
inline QList<QByteArray> encodeFrames(const std::vector<FLAC__int32> &pcm, const FrameEncoding &e)
{
    QList<QByteArray> frames;
    for (const FrameBytes &frame : encodeFlacFrames(pcm, e))
        frames.append(
            QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size())));
    return frames;
}

// Interleaved samples of a sine per channel (each a little higher than the
// one before) with a little noise from a fixed seed: audio that compresses
// like music, the same on every run.
inline std::vector<FLAC__int32> noisyTone(unsigned total, unsigned channels, double amplitude,
                                          double step, quint32 seed, int noiseShift)
{
    std::vector<FLAC__int32> pcm(std::size_t(total) * channels);
    for (unsigned i = 0; i < total; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            // A linear congruential step; the high bits are the noise, and a shift of 24 adds 0 to
            // 255.
            seed = seed * 1103515245u + 12345u;
            // Channel c turns `step + 0.01 * c` radians per sample.
            pcm[std::size_t(i) * channels + c] =
                FLAC__int32(amplitude * std::sin(i * (step + 0.01 * c))) +
                FLAC__int32(seed >> noiseShift);
        }
    }
    return pcm;
}

// A 16-bit variable-blocksize stream, which no common encoder writes: frames
// of 4096 samples, then of 1152, with sample numbers in their headers.
inline bool makeVariableBlocksize(const QString &path, unsigned rate, unsigned channels,
                                  unsigned firstPart, unsigned secondPart)
{
    const unsigned total = firstPart + secondPart;
    // An amplitude of 12000 plus noise below 256 stays within 16-bit range.
    const std::vector<FLAC__int32> pcm = noisyTone(total, channels, 12000, 0.03, 12345, 24);
    // Each part is encoded on its own so that each gets its own block size.
    const std::vector<FLAC__int32> first(pcm.begin(), pcm.begin() + firstPart * channels);
    const std::vector<FLAC__int32> second(pcm.begin() + firstPart * channels, pcm.end());
    FrameEncoding encoding;
    encoding.channels = channels;
    encoding.rate = rate;
    QByteArray audio;
    quint64 sample = 0;
    for (const QByteArray &frame : encodeFrames(first, encoding)) {
        audio += detail::asVariableFrame(frame, sample);
        // Worked: firstPart 10000 gives frames at samples 0, 4096 and 8192; the last holds 10000 -
        // 8192 = 1808, so `sample` ends at 10000.
        sample += (sample + 4096 <= firstPart) ? 4096 : firstPart - sample;
    }
    encoding.blockSize = 1152;
    for (const QByteArray &frame : encodeFrames(second, encoding)) {
        audio += detail::asVariableFrame(frame, sample);
        sample += std::min<quint64>(1152, total - sample);
    }
    // When the frames do not cover exactly `total` samples, no file is written.
    if (sample != total)
        return false;

    QByteArray bytes;
    // The MD5 covers the interleaved samples as 16-bit little-endian bytes.
    for (FLAC__int32 s : pcm)
        bytes += char(s & 0xff) + QByteArray(1, char((s >> 8) & 0xff));
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    QByteArray info(34, 0);
    // Minimum block size 1152 and maximum 4096; bytes 4-9, the frame-size bounds, stay 0.
    info[0] = char(1152 >> 8), info[1] = char(1152 & 0xff);
    info[2] = char(4096 >> 8), info[3] = char(4096 & 0xff);
    info[10] = char(rate >> 12);
    info[11] = char(rate >> 4);
    info[12] = char(((rate & 0x0f) << 4) | ((channels - 1) << 1) | 0); // bps 16: 15 = 0b01111
    // The low nibble takes bits 32-35 of the 36-bit total.
    info[13] = char(0xf0 | ((quint64(total) >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = char(quint64(total) >> (24 - 8 * i));
    // Bytes 18-33 take the MD5.
    info.replace(18, 16, md5);
    // One STREAMINFO block flagged last (0x80, type 0) with a 24-bit length of 34, then the
    // frames.
    return writeAll(path,
                    QByteArray("fLaC") + char(0x80) + QByteArray(2, 0) + char(34) + info + audio);
}

} // namespace fixtures
