// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/flac_cutter.h"
#include "core/flac/format/flac_frame.h"
#include "core/timing/split_timing.h"

#include "flac_fixtures.h"

#include <FLAC/metadata.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

// A stream's frames as libFLAC reads them, with its STREAMINFO.
struct Layout
{
    // True only when the decoder initialised, read the metadata, found the first frame's position
    // and decoded to the end with no error callback.
    bool ok = false;
    // Filled by the metadata callback from the stream's STREAMINFO block.
    FLAC__StreamMetadata_StreamInfo info{};
    struct Frame
    {
        // True when the frame header carries the first sample's number rather than a frame number.
        bool sampleNumbered = false;
        quint64 number = 0; // first sample, or frame number
        unsigned samples = 0;
        // Byte offset from the first frame, so adding audioStart gives a position in the file.
        quint64 offset = 0; // from the first frame
        quint64 bytes = 0;
    };
    // One entry per decoded frame, in stream order.
    QList<Frame> frames;
};

// Decodes the whole file with libFLAC and records each frame's place in it. After the metadata,
// the decode position marks where the first frame starts. Each write callback then reads the
// position just past the frame it was given. The difference from the previous end is the frame's
// size, and that end minus the first frame's start is the frame's offset.
Layout layoutOf(const QString &path)
{
    struct Context
    {
        Layout layout;
        // The write callback needs the decoder in order to ask for the decode position, so the
        // decoder is kept in the context it receives.
        FLAC__StreamDecoder *decoder = nullptr;
        FLAC__uint64 start = 0, last = 0;
        bool error = false;
    } c;
    c.decoder = FLAC__stream_decoder_new();
    auto write = [](const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                    const FLAC__int32 *const[], void *data) {
        auto *c = static_cast<Context *>(data);
        FLAC__uint64 end = 0;
        FLAC__stream_decoder_get_decode_position(c->decoder, &end);
        Layout::Frame f;
        // A variable-blocksize stream numbers its frames by sample; a fixed one numbers them by
        // frame.
        f.sampleNumbered = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER;
        f.number = f.sampleNumbered ? frame->header.number.sample_number
                                    : frame->header.number.frame_number;
        f.samples = frame->header.blocksize;
        // Offset and size are both taken from the previous end before it moves on, so they
        // describe this frame only.
        f.offset = c->last - c->start;
        f.bytes = end - c->last;
        c->last = end;
        c->layout.frames.append(f);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto metadata = [](const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data) {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Context *>(data)->layout.info = block->data.stream_info;
    };
    auto error = [](const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data) {
        static_cast<Context *>(data)->error = true;
    };
    // The steps short-circuit: if any one fails, ok stays false, but the decoder is still deleted
    // below.
    if (FLAC__stream_decoder_init_file(c.decoder, QFile::encodeName(path).constData(), write,
                                       metadata, error,
                                       &c) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
        FLAC__stream_decoder_process_until_end_of_metadata(c.decoder) &&
        FLAC__stream_decoder_get_decode_position(c.decoder, &c.start)) {
        // Seeding last with the start makes the first frame's offset 0.
        c.last = c.start;
        c.layout.ok = FLAC__stream_decoder_process_until_end_of_stream(c.decoder) && !c.error;
    }
    FLAC__stream_decoder_delete(c.decoder);
    return c.layout;
}

// A frame's bytes after its header, CRC-16 left out: what a copy keeps.
QByteArray frameBody(const QByteArray &file, qint64 audioStart, const Layout::Frame &frame)
{
    // The pointer is only in range when audioStart plus the frame's offset lies inside the file.
    // An unparseable header gives an empty array, and that empty array still goes into the
    // callers' sets.
    const auto *bytes =
        reinterpret_cast<const uint8_t *>(file.constData()) + audioStart + qsizetype(frame.offset);
    FlacFrameHeader header;
    if (!parseFlacFrameHeader(bytes, std::size_t(frame.bytes), &header))
        return QByteArray();
    // The body skips header.length bytes of header and drops the final 2 bytes of CRC-16. Frames
    // whose coded audio is the same therefore compare equal even when a copy renumbers them.
    return QByteArray(reinterpret_cast<const char *>(bytes) + header.length,
                      qsizetype(frame.bytes - header.length - 2));
}

// Skips the 4-byte stream marker, then walks the metadata blocks. In each block header the top bit
// of the first byte marks the last block, and the next three bytes give the block length,
// big-endian. The result is the offset of the first frame: a lone last STREAMINFO of 34 bytes
// gives 4 + 4 + 34 = 42.
qint64 audioStart(const QByteArray &file)
{
    qint64 pos = 4;
    bool last = false;
    while (!last && pos + 4 <= file.size()) {
        last = quint8(file.at(pos)) & 0x80;
        pos += 4 + ((quint8(file.at(pos + 1)) << 16) | (quint8(file.at(pos + 2)) << 8) |
                    quint8(file.at(pos + 3)));
    }
    return pos;
}

// Passes when the flac tool's silent test mode, run through runTool, accepts the file.
bool flacTestPasses(const QString &path)
{
    return fixtures::runTool(QStandardPaths::findExecutable("flac"), {"-t", "-s", path});
}

// Noise over a tone, written by the flac tool with `blockSize` samples per
// frame, tagged, and with a cover when asked.
bool makeInput(const QString &dir, const QString &path, int bps, int channels, int rate,
               int blockSize, quint64 frames, bool cover)
{
    // Builds signed little-endian raw PCM, bps / 8 bytes per sample and channels interleaved. Each
    // sample is a sine at 60% of full scale, with a pitch that differs per channel, plus noise.
    QByteArray raw;
    const int width = bps / 8;
    // Full scale for the sample width: 32767 for 16 bits.
    const double peak = double((quint64(1) << (bps - 1)) - 1);
    quint32 noise = 99;
    for (quint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // A linear congruential step. (noise >> 16) % 512 - 256 keeps the noise within −256 to
            // 255.
            noise = noise * 1103515245u + 12345u;
            const qint32 v = qint32(0.6 * peak * std::sin(double(i) * (0.02 + 0.013 * c))) +
                             qint32((noise >> 16) % 512) - 256;
            // Low byte first, to match --endian=little. At 8 bits only one byte is written.
            for (int b = 0; b < width; ++b)
                raw.append(char(quint32(v) >> (8 * b)));
        }
    }
    const QString rawPath = dir + "/source.raw";
    // Raw input has no header, so endianness, sign, width, channels and rate must all be given. -b
    // fixes the samples per frame, -f overwrites the output, and each -T adds a tag.
    QStringList args{"-s",
                     "-f",
                     "--force-raw-format",
                     "--endian=little",
                     "--sign=signed",
                     QStringLiteral("--bps=%1").arg(bps),
                     QStringLiteral("--channels=%1").arg(channels),
                     QStringLiteral("--sample-rate=%1").arg(rate),
                     QStringLiteral("-b%1").arg(blockSize),
                     "-T",
                     "TITLE=Copy Test",
                     "-T",
                     "ARTIST=Tessaline"};
    if (cover) {
        const QString jpeg = dir + "/cover.jpg";
        if (!fixtures::makePicture(jpeg))
            return false;
        // Picture type 3 with the description Front. The empty fields are left for the tool to
        // fill in.
        args << "--picture=3||Front||" + jpeg;
    }
    args << "-o" << path << rawPath;
    // The raw file must exist before flac runs; if writing it fails, the tool is never started.
    return fixtures::writeAll(rawPath, raw) &&
           fixtures::runTool(QStandardPaths::findExecutable("flac"), args);
}

QString pieceIn(const QString &folder, qint64 number)
{
    // Four digits, zero-padded: piece 7 becomes Album-0007.flac.
    return folder + QStringLiteral("/Album-%1.flac").arg(number, 4, 10, QLatin1Char('0'));
}

// A frame-copying request. It asks for parts equal pieces when parts is non-zero, or else pieces
// of interval seconds. The input's cleaned absolute path is listed as protected.
FlacCutRequest copyRequest(const QString &input, const QString &folder, qint64 interval,
                           qint64 parts, bool md5)
{
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = interval;
    request.options.parts = parts;
    request.copyFrames = true;
    request.computeMd5 = md5;
    // The folder is captured by value, so the lambda stays valid after this function returns.
    request.piecePath = [folder](qint64 n) { return pieceIn(folder, n); };
    request.protectedPaths = {QDir::cleanPath(QFileInfo(input).absoluteFilePath())};
    return request;
}

} // namespace

class TestFlacCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both tools are required. A tool that is not found fails the run and names the tool.
        for (const char *tool : {"ffmpeg", "flac"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    }

    void codedNumbers_data()
    {
        QTest::addColumn<quint64>("number");
        // The values sit at each length boundary of the coded number: 127/128 (one to two bytes),
        // 2047/2048, 65535/65536, 2^21−1 / 2^21, 2^31−1 / 2^31, and 2^36−1, the largest, which
        // takes seven bytes.
        for (const quint64 n :
             {0ull, 127ull, 128ull, 2047ull, 2048ull, 65535ull, 65536ull, (1ull << 21) - 1,
              1ull << 21, (1ull << 31) - 1, 1ull << 31, (1ull << 36) - 1})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void codedNumbers()
    {
        QFETCH(quint64, number);
        // Eight bytes hold the longest seven-byte form.
        uint8_t out[8] = {};
        const std::size_t length = encodeFlacNumber(number, out);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), qsizetype(length)),
                 fixtures::detail::codedNumber(number));
    }

    // The CRC-16 carried over a new header equals one computed over the frame.
    void crcFollowsTheHeader_data()
    {
        // Body lengths from empty to large, each in its own row.
        QTest::addColumn<int>("bodyBytes");
        QTest::newRow("empty body") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("a typical frame") << 9000;
        QTest::newRow("a large frame") << 300001;
    }

    void crcFollowsTheHeader()
    {
        QFETCH(int, bodyBytes);
        QByteArray body(bodyBytes, '\0');
        // A fixed pattern, so every run uses the same body.
        for (int i = 0; i < bodyBytes; ++i)
            body[i] = char((i * 131 + 7) ^ (i >> 5));
        // Two headers of different lengths, as when a copy renumbers a frame.
        const QByteArray oldHeader = QByteArray::fromHex("fff8c9180000"),
                         newHeader = QByteArray::fromHex("fff9c918e2808000");
        const quint16 oldCrc = fixtures::detail::crc16(oldHeader + body);
        const auto crcOf = [](const QByteArray &b) {
            return flacCrc16(reinterpret_cast<const uint8_t *>(b.constData()),
                             std::size_t(b.size()));
        };
        QCOMPARE(crcOf(oldHeader + body), oldCrc);
        // The CRC-16 is linear with a zero start. The CRC over new header plus body equals the old
        // one XORed with the difference of the two headers' CRCs, carried past bodyBytes bytes by
        // flacCrc16Shifted, so the body never has to be read again.
        const quint16 moved =
            oldCrc ^ flacCrc16Shifted(crcOf(oldHeader) ^ crcOf(newHeader), quint64(bodyBytes));
        QCOMPARE(moved, fixtures::detail::crc16(newHeader + body));
    }

    void piecesAreCopiedFrames_data()
    {
        QTest::addColumn<int>("bps");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        // Zero makes the input with the variable-blocksize fixture instead of the flac tool.
        QTest::addColumn<int>("blockSize"); // 0: a variable-blocksize input
        QTest::addColumn<quint64>("frames");
        // Zero cuts pieces of one second instead of equal parts.
        QTest::addColumn<qint64>("parts"); // 0: pieces of one second
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("md5");
        // Two equal parts of 2n samples cut at n: n on, after or before a frame edge.
        QTest::newRow("16-bit stereo 44.1 kHz, cut on a frame edge")
            << 16 << 2 << 44100 << 4096 << quint64(2 * 5 * 4096) << qint64(2) << false << true;
        QTest::newRow("cut one sample after a frame edge")
            << 16 << 2 << 44100 << 4096 << quint64(2 * (5 * 4096 + 1)) << qint64(2) << false
            << true;
        QTest::newRow("cut one sample before a frame edge")
            << 16 << 2 << 44100 << 4096 << quint64(2 * (5 * 4096 - 1)) << qint64(2) << false
            << true;
        // The second piece would start with a 5-sample frame, shorter than a block may be.
        QTest::newRow("cut five samples before a frame edge")
            << 16 << 2 << 44100 << 4096 << quint64(2 * (5 * 4096 - 5)) << qint64(2) << false
            << true;
        // 4608 does not divide 100000 / 3, so both cuts land inside frames.
        QTest::newRow("16-bit mono 44.1 kHz, cuts inside frames, cover")
            << 16 << 1 << 44100 << 4608 << quint64(100000) << qint64(3) << true << true;
        QTest::newRow("cover, no MD5")
            << 16 << 2 << 44100 << 4096 << quint64(100000) << qint64(3) << true << false;
        // 96000 / 4000 = 24 frames per second, so every second ends on a frame edge; the last
        // piece holds 777 samples.
        QTest::newRow("24-bit stereo 96 kHz, every second on a frame edge")
            << 24 << 2 << 96000 << 4000 << quint64(2 * 96000 + 777) << qint64(0) << false << true;
        // 96000 / 4608 is not whole, so the second boundaries fall inside frames.
        QTest::newRow("24-bit mono 96 kHz, every second inside frames")
            << 24 << 1 << 96000 << 4608 << quint64(2 * 96000 + 500) << qint64(0) << false << true;
        // 8-bit samples are one byte wide in the raw data. The last of four pieces holds 99
        // samples.
        QTest::newRow("8-bit stereo 22.05 kHz, every second inside frames")
            << 8 << 2 << 22050 << 4096 << quint64(3 * 22050 + 99) << qint64(0) << false << true;
        QTest::newRow("32-bit stereo 48 kHz, cuts inside frames")
            << 32 << 2 << 48000 << 4096 << quint64(100000) << qint64(3) << false << true;
        QTest::newRow("6 channels 16-bit 48 kHz, cuts inside frames, cover")
            << 16 << 6 << 48000 << 4096 << quint64(100000) << qint64(3) << true << true;
        QTest::newRow("6 channels 24-bit 48 kHz, no MD5")
            << 24 << 6 << 48000 << 4608 << quint64(100000) << qint64(3) << false << false;
        // The fixture is given 4096 × 20 samples and the remaining 60000; the two add up to
        // frames.
        QTest::newRow("variable-blocksize input, every second")
            << 16 << 2 << 44100 << 0 << quint64(4096 * 20 + 60000) << qint64(0) << false << true;
    }

    void piecesAreCopiedFrames()
    {
        QFETCH(int, bps);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, blockSize);
        QFETCH(quint64, frames);
        QFETCH(qint64, parts);
        QFETCH(bool, cover);
        QFETCH(bool, md5);
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // The variable-blocksize fixture takes no bit depth or cover, so those columns are not
        // used in that row.
        if (blockSize == 0)
            QVERIFY(fixtures::makeVariableBlocksize(input, unsigned(rate), unsigned(channels),
                                                    4096 * 20, unsigned(frames - 4096 * 20)));
        else
            QVERIFY(makeInput(dir.path(), input, bps, channels, rate, blockSize, frames, cover));
        const fixtures::Decoded whole = fixtures::decodeFlac(input);
        QVERIFY(whole.ok);
        // The decoded length must equal frames, so the sample counts below hold for both.
        QCOMPARE(whole.length(), frames);

        std::atomic<bool> stop{false};
        const FlacCutResult result =
            cutFlac(copyRequest(input, out, parts ? 0 : 1, parts, md5), nullptr, &stop);
        QCOMPARE(failureClause(result.fileFailure), QString());
        // Without MD5s the audio is not decoded: the input's MD5 stays unchecked.
        QCOMPARE(result.check,
                 md5 ? FlacCutResult::Check::Verified : FlacCutResult::Check::FramesOnly);
        // Pieces of one second round up: 3 × 22050 + 99 at 22050 Hz gives 4 pieces, the last
        // holding 99 samples.
        const qint64 expected = parts ? parts : qint64((frames + rate - 1) / rate);
        QCOMPARE(result.pieces.size(), expected);
        QCOMPARE(result.piecesWritten(), int(expected));

        // The input's frames, by their bodies, and how many lie wholly in one piece.
        const QByteArray inputBytes = fixtures::readAll(input);
        const Layout inputLayout = layoutOf(input);
        QVERIFY(inputLayout.ok);
        QSet<QByteArray> inputBodies;
        std::vector<quint64> starts;
        quint64 at = 0;
        // Equal parts give the remainder to the earliest pieces. 100000 in 3 gives 33334, 33333
        // and 33333, which start at 0, 33334 and 66667.
        for (qint64 p = 0; p < expected; ++p) {
            starts.push_back(at);
            at += parts ? frames / quint64(parts) + (quint64(p) < frames % quint64(parts) ? 1 : 0)
                        : quint64(rate);
        }
        int wholeFrames = 0;
        quint64 first = 0;
        for (const Layout::Frame &frame : inputLayout.frames) {
            // Every input frame's body goes into the set, whether or not it is whole in one piece.
            inputBodies.insert(frameBody(inputBytes, audioStart(inputBytes), frame));
            const auto piece = [&](quint64 s) {
                // upper_bound over the piece starts gives the 1-based number of the piece holding
                // sample s.
                return std::upper_bound(starts.begin(), starts.end(), s) - starts.begin();
            };
            // A frame counts as whole when its first and last samples fall in the same piece; such
            // a frame can be copied unchanged.
            wholeFrames += piece(first) == piece(first + frame.samples - 1) ? 1 : 0;
            first += frame.samples;
        }

        quint64 offset = 0;
        int copied = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY2(flacTestPasses(piece.path), qPrintable(piece.path));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(decoded.ok && decoded.md5Ok);
            QCOMPARE(decoded.md5Set, md5);
            QCOMPARE(decoded.rate, whole.rate);
            QCOMPARE(decoded.channels, whole.channels);
            QCOMPARE(decoded.bps, whole.bps);
            // The piece's STREAMINFO total equals the samples it actually holds.
            QCOMPARE(decoded.headerTotal, decoded.length());
            const quint64 start = starts[std::size_t(piece.number - 1)];
            // Pieces come back in order and without gaps: each starts where the last one ended.
            QCOMPARE(start, offset);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + qsizetype(start * whole.channels)));
            offset += decoded.length();

            // Every frame is numbered by its first sample in the piece, and
            // STREAMINFO's limits are those of the frames.
            const Layout layout = layoutOf(piece.path);
            QVERIFY(layout.ok);
            quint64 sample = 0, minFrame = ~0ull, maxFrame = 0;
            unsigned minBlock = ~0u, maxBlock = 0;
            for (qsizetype i = 0; i < layout.frames.size(); ++i) {
                const Layout::Frame &f = layout.frames.at(i);
                QVERIFY(f.sampleNumbered);
                QCOMPARE(f.number, sample);
                sample += f.samples;
                // The last frame may be shorter, so it is left out of the minimum unless it is the
                // only frame.
                if (i + 1 < layout.frames.size() || layout.frames.size() == 1)
                    minBlock = std::min(minBlock, f.samples);
                maxBlock = std::max(maxBlock, f.samples);
                minFrame = std::min(minFrame, f.bytes);
                maxFrame = std::max(maxFrame, f.bytes);
                if (i + 1 < layout.frames.size())
                    QVERIFY2(f.samples >= 16, "only the last block may be shorter than 16");
            }
            QCOMPARE(layout.info.total_samples, sample);
            QCOMPARE(layout.info.min_blocksize, minBlock);
            QCOMPARE(layout.info.max_blocksize, maxBlock);
            QCOMPARE(quint64(layout.info.min_framesize), minFrame);
            QCOMPARE(quint64(layout.info.max_framesize), maxFrame);

            // Seek points name real frames.
            const QList<QByteArray> tables = fixtures::blocksOfType(piece.path, 3);
            QCOMPARE(tables.size(), 1);
            // A seek table holds 18-byte points: sample number (8 bytes), byte offset from the
            // first frame (8) and sample count (2). Placeholder points carry an all-ones sample
            // number and are skipped.
            for (qsizetype p = 0; p + 18 <= tables.first().size(); p += 18) {
                const char *point = tables.first().constData() + p;
                const quint64 pointSample = qFromBigEndian<quint64>(point);
                if (pointSample == ~0ull)
                    continue;
                const auto frame =
                    std::find_if(layout.frames.cbegin(), layout.frames.cend(),
                                 [&](const Layout::Frame &f) { return f.number == pointSample; });
                QVERIFY(frame != layout.frames.cend());
                // The point's offset is measured from the first frame, just as Layout offsets are.
                QCOMPARE(qFromBigEndian<quint64>(point + 8), frame->offset);
                QCOMPARE(quint64(qFromBigEndian<quint16>(point + 16)), quint64(frame->samples));
            }

            // Tags (vendor string too) and pictures byte for byte.
            QCOMPARE(fixtures::blocksOfType(piece.path, 4), fixtures::blocksOfType(input, 4));
            QCOMPARE(fixtures::blocksOfType(piece.path, 6), fixtures::blocksOfType(input, 6));

            const QByteArray pieceBytes = fixtures::readAll(piece.path);
            for (const Layout::Frame &f : layout.frames)
                copied += inputBodies.contains(frameBody(pieceBytes, audioStart(pieceBytes), f));
        }
        QCOMPARE(offset, frames);
        // With a cover the input holds exactly one picture, so the picture comparisons above were
        // not between two empty lists.
        if (cover)
            QCOMPARE(fixtures::blocksOfType(input, 6).size(), 1);
        // Whole frames are copied; only a frame joined to a too-short head is not.
        QVERIFY2(copied >= wholeFrames - int(expected),
                 qPrintable(QStringLiteral("%1 of %2").arg(copied).arg(wholeFrames)));
        // No file other than the pieces is left in the output folder.
        QCOMPARE(fixtures::filesIn(out).size(), int(expected));
    }

    // Bytes after all the audio the header announces: junk ends the stream,
    // a frame found after it means the sync was lost on damaged data.
    void bytesAfterTheStream_data()
    {
        QTest::addColumn<bool>("frameAfter");
        QTest::addColumn<bool>("md5");
        QTest::newRow("zeros") << false << true;
        QTest::newRow("zeros, no MD5") << false << false;
        QTest::newRow("zeros, then a frame") << true << true;
        QTest::newRow("zeros, then a frame, no MD5") << true << false;
    }

    void bytesAfterTheStream()
    {
        QFETCH(bool, frameAfter);
        QFETCH(bool, md5);
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // 2 × 44100 + 10 samples make three one-second pieces, the last holding 10 samples.
        QVERIFY(makeInput(dir.path(), original, 16, 2, 44100, 4096, 2 * 44100 + 10, false));
        QByteArray bytes = fixtures::readAll(original);
        const Layout layout = layoutOf(original);
        QVERIFY(layout.ok);
        // A well-formed frame of the stream, to be appended after the zeros in the frameAfter
        // rows.
        const Layout::Frame &frame = layout.frames.at(3);
        const QByteArray frameBytes =
            bytes.mid(audioStart(bytes) + qsizetype(frame.offset), qsizetype(frame.bytes));
        // 700 zero bytes follow the last real frame.
        bytes += QByteArray(700, '\0');
        if (frameAfter)
            bytes += frameBytes;
        QVERIFY(fixtures::writeAll(input, bytes));

        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, md5), nullptr, &stop);
        // The frames are counted before the cut: a failure after all the
        // audio (zeros, then a frame) keeps every piece whole, the last too.
        QCOMPARE(result.piecesWritten(), 3);
        if (frameAfter) {
            QVERIFY2(failureClause(result.fileFailure)
                         .endsWith(": the frames lose their sync (damaged data)"),
                     qPrintable(failureClause(result.fileFailure)));
            // After the sync failure nothing is verified, even when MD5s were asked for.
            QCOMPARE(result.check, FlacCutResult::Check::NotChecked);
        } else {
            QCOMPARE(failureClause(result.fileFailure), QString());
            QCOMPARE(result.check,
                     md5 ? FlacCutResult::Check::Verified : FlacCutResult::Check::FramesOnly);
        }
        const fixtures::Decoded whole = fixtures::decodeFlac(original);
        quint64 offset = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY(flacTestPasses(piece.path));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + qsizetype(offset * 2)));
            offset += decoded.length();
        }
        QCOMPARE(offset, whole.length());
        // Hidden files are counted too: exactly the three pieces, and nothing else left in the
        // folder.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // An ID3v2 tag in front (with the footer that libFLAC's own search
    // stumbles on): the stream after it is cut as any other.
    void inputAfterAnId3v2Tag()
    {
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // 3 × 44100 + 50 samples make four one-second pieces.
        QVERIFY(makeInput(dir.path(), original, 16, 2, 44100, 4096, 3 * 44100 + 50, true));
        QVERIFY(QFile::copy(original, input) && fixtures::prependId3v2(input));
        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, true), nullptr, &stop);
        QCOMPARE(failureClause(result.fileFailure), QString());
        QCOMPARE(result.check, FlacCutResult::Check::Verified);
        QCOMPARE(result.piecesWritten(), 4);
        const fixtures::Decoded whole = fixtures::decodeFlac(original);
        quint64 offset = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(decoded.ok && decoded.md5Ok && decoded.md5Set);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + qsizetype(offset * 2)));
            offset += decoded.length();
            // The pieces carry the FLAC tags and picture of the original; nothing of the ID3v2 tag
            // appears in their tag block.
            QCOMPARE(fixtures::blocksOfType(piece.path, 4), fixtures::blocksOfType(original, 4));
            QCOMPARE(fixtures::blocksOfType(piece.path, 6), fixtures::blocksOfType(original, 6));
        }
        QCOMPARE(offset, whole.length());
    }

    // The header's length and MD5 are the input's word, not the truth: the
    // pieces are cut from the frames there are, and what the header claims
    // is checked against them.
    void headerIsCheckedNotTrusted_data()
    {
        using Check = FlacCutResult::Check;
        // Zero removes the length; 1 keeps the one the tool wrote.
        QTest::addColumn<quint64>("headerTotal"); // 0: none; 1: as written
        QTest::addColumn<bool>("clearMd5");
        QTest::addColumn<bool>("flipMd5");
        QTest::addColumn<bool>("md5");
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("fileError");
        // The message expected when the header's length runs past the audio and nothing checks the
        // audio.
        const QString past = QStringLiteral("the audio ends at 00:00:02, before the 432:51:05 its "
                                            "header announces; the file may be cut short");
        QTest::newRow("no length or MD5")
            << quint64(0) << true << false << true << Check::NotSet << QString();
        // Its having none is what there is to say, with MD5s or without.
        QTest::newRow("no length or MD5, no MD5s")
            << quint64(0) << true << false << false << Check::NotSet << QString();
        // The header claims 44100 samples, fewer than the 2 × 44100 + 700 there are. The MD5 still
        // matches, so the cut is verified and says nothing.
        QTest::newRow("length understated")
            << quint64(44100) << false << false << true << Check::Verified << QString();
        // The audio matches the MD5: the header's length is wrong, the file is
        // not cut short (once said beside "verified").
        QTest::newRow("2^36 samples announced")
            << (quint64(1) << 36) - 1 << false << false << true << Check::Verified
            << QStringLiteral("the audio ends at 00:00:02, before the 432:51:05 its header "
                              "announces; it matches the MD5 in the header, so the header's "
                              "length is wrong");
        // Nothing checks the audio then: it may be cut short.
        QTest::newRow("2^36 samples announced, no MD5s")
            << (quint64(1) << 36) - 1 << false << false << false << Check::FramesOnly << past;
        // A flipped MD5 in the header is reported as a mismatch and not as a failure of the file.
        QTest::newRow("MD5 does not match")
            << quint64(1) << false << true << true << Check::Mismatch << QString();
        // Without MD5s the audio is not decoded: nothing can see it.
        QTest::newRow("MD5 does not match, no MD5s")
            << quint64(1) << false << true << false << Check::FramesOnly << QString();
    }

    void headerIsCheckedNotTrusted()
    {
        QFETCH(quint64, headerTotal);
        QFETCH(bool, clearMd5);
        QFETCH(bool, flipMd5);
        QFETCH(bool, md5);
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeInput(dir.path(), original, 16, 2, 44100, 4096, 2 * 44100 + 700, true));
        QVERIFY(QFile::copy(original, input));
        // 1 means the header is left as the tool wrote it.
        if (headerTotal != 1)
            QVERIFY(fixtures::setHeaderTotal(input, headerTotal));
        if (flipMd5)
            QVERIFY(fixtures::flipHeaderMd5(input));
        if (clearMd5) {
            QByteArray bytes = fixtures::readAll(input);
            // The MD5 sits 18 bytes into STREAMINFO, after the 4-byte marker and the 4-byte block
            // header, and is 16 bytes long.
            bytes.replace(8 + 18, 16, QByteArray(16, '\0'));
            QVERIFY(fixtures::writeAll(input, bytes));
        }
        // A snapshot of the input, used at the end to show that cutting never changed it.
        const QByteArray inputBytes = fixtures::readAll(input);

        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, md5), nullptr, &stop);
        QTEST(failureClause(result.fileFailure), "fileError");
        QTEST(result.check, "check");
        // Every second of the audio there is, whatever the header says.
        QCOMPARE(result.piecesWritten(), 3);
        const fixtures::Decoded whole = fixtures::decodeFlac(original);
        quint64 offset = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            // A piece that failed is skipped, since it left no file to check.
            if (!piece.failure.text.isEmpty())
                continue;
            QVERIFY2(flacTestPasses(piece.path), qPrintable(piece.path));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(decoded.ok);
            QCOMPARE(decoded.headerTotal, decoded.length());
            QCOMPARE(decoded.md5Set, md5);
            // A piece's MD5 is checked only when MD5s were made.
            QVERIFY(!md5 || decoded.md5Ok);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + qsizetype(offset * 2)));
            offset += decoded.length();
        }
        QCOMPARE(offset, whole.length());
        QCOMPARE(fixtures::readAll(input), inputBytes);
        // Hidden files count too: three pieces and nothing else.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // Samples stored as they are (full-scale noise) that spell a valid frame
    // header of the stream inside a frame: a reader that took every sync code
    // with a good CRC-8 for a frame would cut the frame there.
    void falseSyncInsideFrames_data()
    {
        QTest::addColumn<bool>("md5");
        QTest::newRow("with MD5s") << true;
        QTest::newRow("no MD5") << false;
    }

    void falseSyncInsideFrames()
    {
        QFETCH(bool, md5);
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // FF F8: sync; C9: 4096 samples at 44.1 kHz; 08: mono, 16-bit; 05: frame 5; CRC-8.
        QByteArray fake = QByteArray::fromHex("fff8c90805");
        // The header's CRC-8 is appended, so the fake passes a header check.
        fake.append(char(fixtures::detail::crc8(fake)));
        FlacFrameInfo parsed;
        QVERIFY(readFlacFrameHeader(reinterpret_cast<const uint8_t *>(fake.constData()),
                                    std::size_t(fake.size()), &parsed));
        // 3 × 44100 + 333 samples make four one-second mono pieces.
        const quint64 frames = 3 * 44100 + 333;
        QByteArray raw;
        quint32 noise = 7;
        for (quint64 i = 0; i < frames; ++i) {
            noise = noise * 1103515245u + 12345u;
            // Full-scale 16-bit noise, which the encoder cannot shrink.
            quint16 v = quint16(noise >> 15);
            // In every 1500 samples, samples 700 to 702 carry the six fake bytes, two per sample,
            // high byte first.
            if (i % 1500 >= 700 && i % 1500 < 703) // big-endian in the frame, little in the raw
                v = quint16((quint8(fake.at(int(i % 1500 - 700) * 2)) << 8) |
                            quint8(fake.at(int(i % 1500 - 700) * 2 + 1)));
            // The raw file is little-endian, low byte first.
            raw.append(char(v & 0xFF)).append(char(v >> 8));
        }
        QVERIFY(fixtures::writeAll(dir.path() + "/source.raw", raw));
        QVERIFY(fixtures::rawToFlac(dir.path() + "/source.raw", input, 16, 1, 44100));
        const QByteArray inputBytes = fixtures::readAll(input);
        // About 89 stretches of 1500 samples hold the fake. Finding more than 10 copies in the
        // encoded file shows the encoder stored them unchanged.
        QVERIFY2(inputBytes.count(fake) > 10, "the fake headers are stored in the frames");

        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, md5), nullptr, &stop);
        QCOMPARE(failureClause(result.fileFailure), QString());
        QCOMPARE(result.piecesWritten(), 4);
        const fixtures::Decoded whole = fixtures::decodeFlac(input);
        quint64 offset = 0;
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY2(flacTestPasses(piece.path), qPrintable(piece.path));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            QVERIFY(decoded.ok && decoded.md5Ok);
            QCOMPARE(decoded.md5Set, md5);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + qsizetype(offset)));
            offset += decoded.length();
        }
        QCOMPARE(offset, frames);
    }

    void damagedFrameFailsTheFile_data()
    {
        QTest::addColumn<QString>("damage"); // "byte", "header", "junk", "verbatim" or "cut"
        // Byte damage flips the byte at per mille of the file. The other damages that use at pick
        // the frame at per mille of the frame count.
        QTest::addColumn<int>("at");         // per mille of the file, or of the frames
        QTest::addColumn<bool>("md5");
        QTest::addColumn<QString>("reason"); // how the message ends
        // Whether the count of the frames before the cut sees the damage: the
        // plan then ends there, and the piece it falls in is kept with the
        // audio before it; else that piece is dropped.
        QTest::addColumn<bool>("counted");
        // ".+" accepts any reason, since with MD5s the decoder may be what reports the damage.
        QTest::newRow("audio byte") << "byte" << 700 << true << ".+" << true;
        QTest::newRow("near the end") << "byte" << 990 << true << ".+" << true;
        // Without MD5s nothing but the frames' CRC-16 sees the damage.
        QTest::newRow("audio byte, no MD5")
            << "byte" << 700 << false << "the frame's checksum does not match \\(damaged data\\)"
            << true;
        QTest::newRow("a frame's header, no MD5")
            << "header" << 600 << false << "a frame's header is damaged" << true;
        QTest::newRow("a frame's header")
            << "header" << 300 << true << "a frame's header is damaged" << true;
        // Bytes after a frame's audio that end in a CRC-16 making the frame's
        // right again: only decoding the frame sees that it ends before them.
        QTest::newRow("bytes after a frame, its CRC-16 right")
            << "junk" << 400 << true << "the frames lose their sync \\(damaged data\\)" << false;
        // A last frame whose audio would run past the end of the file, its
        // CRC-16 right: nothing follows it to show where it should end, only
        // decoding sees it.
        QTest::newRow("last frame runs past the end, its CRC-16 right")
            << "verbatim" << 0 << true << "the frames lose their sync \\(damaged data\\)" << false;
        QTest::newRow("last frame cut short, no MD5")
            << "cut" << 0 << false << "the file ends in the middle of a frame \\(cut short\\)"
            << true;
        QTest::newRow("last frame cut short")
            << "cut" << 0 << true << "the file ends in the middle of a frame \\(cut short\\)"
            << true;
    }

    void damagedFrameFailsTheFile()
    {
        QFETCH(QString, damage);
        QFETCH(int, at);
        QFETCH(bool, md5);
        QFETCH(QString, reason);
        QFETCH(bool, counted);
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // Six seconds of stereo at 4096 samples per frame: 264600 / 4096 gives 65 frames, the last
        // one short.
        QVERIFY(makeInput(dir.path(), original, 16, 2, 44100, 4096, 6 * 44100, true));
        QByteArray bytes = fixtures::readAll(original);
        const Layout layout = layoutOf(original);
        QVERIFY(layout.ok);
        // The damaged frame's first sample: where the cut must say it failed.
        QList<quint64> firstSamples{0};
        // firstSamples[i] is frame i's first sample. The extra final entry is the total.
        for (const Layout::Frame &frame : layout.frames)
            firstSamples.append(firstSamples.last() + frame.samples);
        // For example 65 × 300 / 1000 = 19, so "header" at 300 damages frame 19.
        const qsizetype atFrame = layout.frames.size() * at / 1000;
        quint64 damagedAt = firstSamples.at(damage == "byte" ? 0 : atFrame);
        if (damage == "verbatim" || damage == "cut")
            damagedAt = firstSamples.at(layout.frames.size() - 1);
        if (damage == "byte") {
            const qsizetype flip = bytes.size() * at / 1000;
            bytes[flip] = char(bytes.at(flip) ^ 0x10);
            // The damaged frame is the last one starting at or before the flipped byte.
            for (qsizetype i = 0; i < layout.frames.size(); ++i)
                if (audioStart(bytes) + qsizetype(layout.frames.at(i).offset) <= flip)
                    damagedAt = firstSamples.at(i);
        } else if (damage == "header") {
            // The coded number of a frame: its header's CRC-8 no longer matches.
            const Layout::Frame &frame = layout.frames.at(atFrame);
            // 4 skips the two sync bytes and the two bytes of block size, rate, channels and bit
            // depth, landing on the first byte of the coded number.
            const qsizetype flip = audioStart(bytes) + qsizetype(frame.offset) + 4;
            bytes[flip] = char(bytes.at(flip) ^ 0x01);
        } else if (damage == "junk") {
            const Layout::Frame &frame = layout.frames.at(atFrame);
            QByteArray junk;
            // The frame already ends in its own CRC-16, which brings the running CRC to zero. Junk
            // followed by its own CRC-16 brings it back to zero, so the frame with the junk still
            // checks.
            for (int i = 0; i < 300; ++i)
                junk.append(char((i * 37 + 11) & 0x7F));
            const quint16 crc = fixtures::detail::crc16(junk);
            junk.append(char(crc >> 8)).append(char(crc & 0xFF));
            // The junk goes right after the frame's last byte.
            bytes.insert(audioStart(bytes) + qsizetype(frame.offset + frame.bytes), junk);
        } else if (damage == "verbatim") {
            // The last frame kept to its header, a verbatim subframe's header
            // and 100 bytes of the samples it announces, then a CRC-16.
            const qsizetype start = audioStart(bytes) + qsizetype(layout.frames.last().offset);
            // The last frame must end the file, or the truncation below would cut more than that
            // frame.
            QCOMPARE(start + qsizetype(layout.frames.last().bytes), bytes.size());
            FlacFrameHeader header;
            QVERIFY(
                parseFlacFrameHeader(reinterpret_cast<const uint8_t *>(bytes.constData()) + start,
                                     std::size_t(bytes.size() - start), &header));
            // Keeps the header, one subframe-header byte and 100 bytes of samples.
            bytes.truncate(start + qsizetype(header.length) + 1 + 100);
            bytes[start + qsizetype(header.length)] = 0x02; // verbatim, no wasted bits
            // The CRC-16 covers the shortened frame, so it matches and only decoding finds the
            // frame too short.
            const uint16_t crc =
                flacCrc16(reinterpret_cast<const uint8_t *>(bytes.constData()) + start,
                          std::size_t(bytes.size() - start));
            bytes.append(char(crc >> 8)).append(char(crc & 0xFF));
        } else {
            // Cuts 100 bytes off the last frame.
            bytes.chop(100);
        }
        QVERIFY(fixtures::writeAll(input, bytes));

        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, md5), nullptr, &stop);
        const QRegularExpressionMatch match =
            QRegularExpression(
                "^decoding failed in piece (\\d+) at (\\d\\d:\\d\\d:\\d\\d): " + reason + "$")
                .match(failureClause(result.fileFailure));
        QVERIFY2(match.hasMatch(), qPrintable(failureClause(result.fileFailure)));
        QCOMPARE(result.check, FlacCutResult::Check::NotChecked);
        const qint64 failedIn = match.captured(1).toLongLong();
        // The damaged frame's own piece and time, not those of the frames
        // decoded with it (a run of seconds when the MD5s are made).
        QCOMPARE(failedIn, qint64(damagedAt / 44100) + 1);
        QCOMPARE(match.captured(2), formatSeconds(qint64(damagedAt / 44100)));
        // When the count saw the damage, the piece holding it is kept with its earlier audio;
        // otherwise only the pieces before it are.
        QCOMPARE(result.piecesWritten(), counted ? failedIn : failedIn - 1);
        // Nothing half-written: the whole pieces before the damage, and the
        // one it falls in with all the audio before it where the plan ends there.
        QStringList kept;
        const fixtures::Decoded whole = fixtures::decodeFlac(original);
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY(piece.failure.text.isEmpty());
            kept.append(QFileInfo(piece.path).fileName());
            QVERIFY(flacTestPasses(piece.path));
            const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
            // The count that plans the cut cannot tell where the frame before a
            // damaged header ends: the last piece may stop a frame earlier.
            if (piece.number < failedIn)
                QCOMPARE(decoded.length(), quint64(44100));
            else
                QVERIFY(decoded.length() > 0 &&
                        decoded.length() <= damagedAt - quint64(failedIn - 1) * 44100);
            QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                               whole.samples.begin() + (piece.number - 1) * 44100 * 2));
        }
        // The folder holds exactly the pieces reported, with nothing half-written left beside
        // them.
        QCOMPARE(fixtures::filesIn(out), kept);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), kept.size());
    }

    // A stop drops the piece in progress and keeps the ones before it.
    void stopLeavesWholePiecesOnly_data()
    {
        QTest::addColumn<qint64>("stopAt"); // the piece whose start stops the cut
        QTest::newRow("in the first piece") << qint64(1);
        QTest::newRow("in the third piece") << qint64(3);
    }

    void stopLeavesWholePiecesOnly()
    {
        QFETCH(qint64, stopAt);
        struct StopAt : FlacCutObserver
        {
            std::atomic<bool> *stop = nullptr;
            qint64 at = 0;
            // Raises the stop flag as the piece numbered at begins, so that piece is dropped.
            void pieceStarted(qint64 number, qint64) override
            {
                if (number == at)
                    *stop = true;
            }
        } observer;
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // Five one-second pieces; stopping at piece stopAt leaves stopAt − 1 of them.
        QVERIFY(makeInput(dir.path(), input, 16, 2, 44100, 4096, 5 * 44100, false));
        std::atomic<bool> stop{false};
        observer.stop = &stop;
        observer.at = stopAt;
        const FlacCutResult result = cutFlac(copyRequest(input, out, 1, 0, true), &observer, &stop);
        QVERIFY(result.stopped);
        QCOMPARE(failureClause(result.fileFailure), QString());
        QCOMPARE(result.piecesWritten(), int(stopAt - 1));
        // Hidden files are counted too, so no partial file of the stopped piece remains.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), int(stopAt - 1));
        for (const FlacCutResult::Piece &piece : result.pieces)
            QVERIFY(flacTestPasses(piece.path));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        // The stderr text in the exit-code-2 row includes the help hint.
        QTest::addColumn<QString>("closing"); // a line expected on stdout, or stderr for 2
        QTest::addColumn<int>("md5Set");      // of the pieces; -1: no pieces
        QTest::newRow("--copy") << QStringList{"--copy"} << 0
                                << "Album.flac: verified, its audio matches the MD5 in its header"
                                << 1;
        QTest::newRow("--copy --no-md5")
            << QStringList{"--copy", "--no-md5"} << 0
            << "Album.flac: its pieces were copied without an MD5 of their audio (--no-md5); "
               "their headers leave it unset"
            << 0;
        QTest::newRow("--copy --no-md5, the input's MD5")
            << QStringList{"--copy", "--no-md5"} << 0
            << "Album.flac: not verified, --no-md5 checks the frames' CRCs only" << 0;
        QTest::newRow("--no-md5 alone")
            << QStringList{"--no-md5"} << 2
            << "tessaline-split: --no-md5 goes with --copy only\nTry 'tessaline-split --help' for "
               "more information.\n"
            << -1;
    }

    void commandLine()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, closing);
        QFETCH(int, md5Set);
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // 3 × 44100 + 100 samples make four one-second pieces.
        QVERIFY(makeInput(dir.path(), input, 16, 2, 44100, 4096, 3 * 44100 + 100, true));
        QProcess split;
        // TESSALINE_BIN_DIR must be defined at build time as the folder of the built tool.
        split.start(QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split"),
                    options + QStringList{"--every", "1", "--out", out, input});
        // Sixty seconds is the longest the tool is given to finish.
        QVERIFY(split.waitForFinished(60000));
        QCOMPARE(split.exitCode(), exitCode);
        const QString stdoutText = QString::fromUtf8(split.readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(split.readAllStandardError());
        if (exitCode == 2) {
            QCOMPARE(stderrText, closing);
            // A usage error leaves the output folder empty.
            QVERIFY(fixtures::filesIn(out).isEmpty());
            return;
        }
        // The expected line starts with the input's full path, the folder followed by the closing
        // text.
        QVERIFY2(stdoutText.contains(dir.path() + "/" + closing + "\n"), qPrintable(stdoutText));
        const QStringList pieces = fixtures::filesIn(out);
        QCOMPARE(pieces.size(), 4);
        for (const QString &name : pieces) {
            const fixtures::Decoded decoded = fixtures::decodeFlac(out + "/" + name);
            QVERIFY(decoded.ok && decoded.md5Ok);
            QCOMPARE(int(decoded.md5Set), md5Set);
            // Each piece's frames are numbered by sample, even though the input has a fixed block
            // size.
            QVERIFY(layoutOf(out + "/" + name).frames.first().sampleNumbered);
        }
    }
};

QTEST_GUILESS_MAIN(TestFlacCopy)
#include "test_flac_copy.moc"
