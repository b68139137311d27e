// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/flac_cutter.h"

#include "flac_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace tessaline;
using Check = FlacCutResult::Check;

namespace {

// Records what the cutter reports, and whether two calls ever overlapped.
class RecordingObserver : public FlacCutObserver
{
public:
    void cutStarted(const FlacStreamInfo &, qint64 expected) override
    {
        // Every callback takes a Guard first, so a call arriving while another is still inside
        // sets overlapped.
        Guard g(this);
        expectedAtStart = expected;
    }
    void samplesDone(quint64 samples) override
    {
        Guard g(this);
        // Keeps only the latest count; piecesAreExact expects it to end at the length of the whole
        // audio.
        lastDone = samples;
    }
    void pieceStarted(qint64 number, qint64) override
    {
        Guard g(this);
        // onStarted runs while the Guard is held, so anything it does happens during the cutter's
        // own callback.
        started.append(number);
        if (onStarted)
            onStarted(number);
    }
    void pieceWritten(qint64 number, const QString &) override
    {
        Guard g(this);
        written.append(number);
        if (onWritten)
            onWritten(number);
    }
    void pieceFailed(qint64 number, const QString &) override
    {
        Guard g(this);
        failed.append(number);
    }

    // Stays -1 until cutStarted is called.
    qint64 expectedAtStart = -1;
    quint64 lastDone = 0;
    QList<qint64> started, written, failed;
    // Set when a call enters while another is still inside; once true, it stays true.
    std::atomic<bool> overlapped{false};
    // Run inside pieceStarted and pieceWritten, after the number has been recorded, so written
    // already holds the current piece.
    std::function<void(qint64)> onStarted, onWritten;

private:
    struct Guard
    {
        explicit Guard(RecordingObserver *o) : o(o)
        {
            // fetch_add returns the count before this call; anything but 0 means another call was
            // already inside.
            if (o->m_inside.fetch_add(1) != 0)
                o->overlapped = true;
        }
        ~Guard() { o->m_inside.fetch_sub(1); }
        RecordingObserver *o;
    };
    std::atomic<int> m_inside{0};
};

// Pads the number to four digits: piece 2 is Album-0002.flac.
QString pieceIn(const QString &folder, qint64 number)
{
    return folder + QStringLiteral("/Album-%1.flac").arg(number, 4, 10, QLatin1Char('0'));
}

// Sends pieces to folder under pieceIn's names, and protects the input's absolute, cleaned path,
// which no piece may be written over.
FlacCutRequest requestFor(const QString &input, const QString &folder, qint64 interval,
                          int workers = 2)
{
    FlacCutRequest request;
    request.inputPath = input;
    request.intervalSeconds = interval;
    request.workers = workers;
    request.piecePath = [folder](qint64 n) { return pieceIn(folder, n); };
    request.protectedPaths = {QDir::cleanPath(QFileInfo(input).absoluteFilePath())};
    return request;
}

bool flacTestPasses(const QString &path)
{
    // Passes when flac, testing the file silently, reports success.
    return fixtures::runTool(QStandardPaths::findExecutable("flac"), {"-t", "-s", path});
}

// 16-bit stereo tone from ffmpeg, tagged.
bool makeStereoTone(const QString &path, double seconds, int rate = 44100)
{
    // At 44.1 kHz, 2.5 s makes 110250 samples per channel and 3.5 s makes 154350, which is three
    // and four pieces of one second.
    return fixtures::ffmpeg({"-f", "lavfi", "-i",
                             QStringLiteral("sine=f=440:r=%1:d=%2").arg(rate).arg(seconds), "-ac",
                             "2", "-sample_fmt", "s16", "-metadata", "title=Tone", "-metadata",
                             "artist=Tessaline Test", path});
}

// ffmpeg writes raw PCM first, then rawToFlac encodes it with the given bits, channels and rate;
// the && skips the encoding if ffmpeg failed.
bool makeRawThroughFlacTool(const QString &dir, const QString &out, const QString &source,
                            const QString &format, int bps, int channels, int rate)
{
    const QString raw = dir + "/source.raw";
    return fixtures::ffmpeg({"-f", "lavfi", "-i", source, "-ac", QString::number(channels), "-ar",
                             QString::number(rate), "-f", format, raw}) &&
           fixtures::rawToFlac(raw, out, bps, channels, rate);
}

// Builds the named kind of input in `dir`; `reference` is the file whose
// decoded audio the pieces must join to (the input unless its header lies).
bool makeInput(const QString &kind, const QString &dir, QString *input, QString *reference)
{
    *input = dir + "/Album.flac";
    *reference = *input;
    // Where the kinds that alter the input keep a copy of it as it was.
    const QString original = dir + "/original.flac";
    if (kind == "16-bit stereo 44.1 kHz, JPEG cover") {
        // A 3.5 s tone with a JPEG cover attached, which makes four pieces at 1 s.
        const QString tone = dir + "/tone.flac", jpeg = dir + "/cover.jpg";
        return makeStereoTone(tone, 3.5) && fixtures::makePicture(jpeg) &&
               fixtures::attachCover(tone, jpeg, *input);
    }
    // Six channels at 96 kHz for 2.5 s, with 24 bits held in 32-bit samples, which makes three
    // pieces.
    if (kind == "24-bit 6 channels 96 kHz") {
        return fixtures::ffmpeg(
            {"-f", "lavfi", "-i",
             "aevalsrc=exprs=0.5*sin(300*2*PI*t)|0.4*sin(500*2*PI*t)|0.3*sin(700*2*PI*t)|"
             "0.2*sin(50*2*PI*t)|0.5*sin(900*2*PI*t)|0.3*sin(1100*2*PI*t):s=96000:d=2.5",
             "-channel_layout", "5.1", "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample",
             "24", *input});
    }
    // 3.2 s at 8 kHz is 25600 samples: four pieces, the last one 1600 samples long.
    if (kind == "8-bit mono 8 kHz")
        return makeRawThroughFlacTool(dir, *input, "sine=f=300:r=8000:d=3.2", "s8", 8, 1, 8000);
    if (kind == "32-bit stereo 192 kHz")
        return makeRawThroughFlacTool(dir, *input, "anoisesrc=r=192000:a=0.5:d=2.5", "s32le", 32, 2,
                                      192000);
    if (kind == "variable blocksize")
        return fixtures::makeVariableBlocksize(*input, 44100, 2, 4096 * 20, 60000);
    if (kind == "no length or MD5 in the header" ||
        kind == "no length, one piece shorter than the interval") {
        // FLAC is written to standard output and then saved to the file; as the pipe row of
        // readsTheHeaderOnly expects, its header then holds neither a length nor an MD5.
        QByteArray stream;
        return fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=3.5", "-ac", "2",
                                 "-sample_fmt", "s16", "-f", "flac", "-"},
                                &stream) &&
               fixtures::writeAll(*input, stream);
    }
    if (kind == "ID3v2 in front, PNG and GIF pictures, application block") {
        // libFLAC itself stumbles on the tag's footer: compare with the file before it.
        *reference = original;
        // Imports the PNG and GIF as picture types 3 and 4 (front and back cover), then adds an
        // application block with a four-byte id and 300 bytes. The copy is taken before the ID3v2
        // tag is put in front.
        const QString png = dir + "/front.png", gif = dir + "/back.gif";
        const QString metaflac = QStandardPaths::findExecutable("metaflac");
        return makeStereoTone(*input, 2.5) && fixtures::makePicture(png, "blue") &&
               fixtures::makePicture(gif, "green") &&
               fixtures::runTool(metaflac, {"--import-picture-from=3||front||" + png,
                                            "--import-picture-from=4||back||" + gif, *input}) &&
               fixtures::insertBlock(*input, 2, QByteArray("TsTl") + QByteArray(300, '\x5a')) &&
               QFile::copy(*input, original) && fixtures::prependId3v2(*input);
    }
    if (kind == "cue sheet, length an exact multiple of the interval") {
        const QString cue = dir + "/album.cue";
        // Four seconds at a 2 s interval give exactly two pieces, with no short last one; the cue
        // sheet's second track starts at 00:02:00.
        return makeStereoTone(*input, 4) &&
               fixtures::writeAll(cue, "FILE \"album.wav\" WAVE\n"
                                       "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n") &&
               fixtures::runTool(QStandardPaths::findExecutable("metaflac"),
                                 {"--import-cuesheet-from=" + cue, *input});
    }
    if (kind == "MD5 does not match") {
        *reference = original;
        // The audio is untouched and only the header's MD5 is changed, so the cut must report
        // Check::Mismatch.
        return makeStereoTone(original, 2.5) && QFile::copy(original, *input) &&
               fixtures::flipHeaderMd5(*input);
    }
    if (kind == "header understates the length" || kind == "header claims 2^36 samples") {
        *reference = original;
        // 44100 claims one second of the 3.5; 2^36-1 samples at 44.1 kHz is about 1558264.8 s,
        // over 432 hours.
        const quint64 claimed =
            kind == "header understates the length" ? 44100 : (quint64(1) << 36) - 1;
        return makeStereoTone(original, 3.5) && QFile::copy(original, *input) &&
               fixtures::setHeaderTotal(*input, claimed);
    }
    // An unknown kind returns false, which fails the caller's QVERIFY.
    return false;
}

// A stream of `frames` (libFLAC's, as encodeFrames gives them) behind a
// STREAMINFO of 16-bit `channels` at 44.1 kHz with the blocksizes given, the
// length `total` and the MD5 of `pcm`.
bool writeStream(const QString &path, const QList<QByteArray> &frames, unsigned channels,
                 unsigned minBlock, unsigned maxBlock, quint64 total,
                 const std::vector<FLAC__int32> &pcm)
{
    const unsigned rate = 44100;
    QByteArray bytes;
    // The MD5's input: each sample's low two bytes, lowest first, with channels interleaved as pcm
    // holds them.
    for (const FLAC__int32 s : pcm)
        bytes.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    // STREAMINFO's 34 bytes, zero-filled; bytes 4 to 9, the frame sizes, stay 0.
    QByteArray info(34, 0);
    info[0] = char(minBlock >> 8), info[1] = char(minBlock & 0xff);
    info[2] = char(maxBlock >> 8), info[3] = char(maxBlock & 0xff);
    // The 20-bit rate spans bytes 10 and 11 and the top nibble of byte 12: 44100 is 0xAC44, which
    // gives 0x0A, 0xC4 and 4.
    info[10] = char(rate >> 12);
    info[11] = char(rate >> 4);
    // After the rate come 3 bits of channels minus 1, then the top bit of bits-per-sample minus 1
    // (15, 01111), which is 0; for stereo, byte 12 is 0x42.
    info[12] = char(((rate & 0x0f) << 4) | ((channels - 1) << 1)); // 16-bit: 15 = 0b01111
    // The other four bits of 15 fill byte 13's top nibble, and its low nibble holds bits 32 to 35
    // of the 36-bit total.
    info[13] = char(0xf0 | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = char(total >> (24 - 8 * i));
    // Bytes 18 to 33 hold the MD5.
    info.replace(18, 16, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    // The block header: 0x80 marks the last block, of type 0, followed by the 24-bit length 34;
    // the frames come right after it.
    QByteArray stream = QByteArray("fLaC") + char(0x80) + QByteArray(2, 0) + char(34) + info;
    for (const QByteArray &frame : frames)
        stream += frame;
    return fixtures::writeAll(path, stream);
}

// Every file in `folder` is a written piece of `result`, and they join to
// the start of `reference`'s audio, each whole and right on its own.
void verifyPieces(const FlacCutResult &result, const QString &folder, const QString &reference,
                  qint64 intervalSeconds)
{
    const fixtures::Decoded whole = fixtures::decodeFlac(reference);
    // A QVERIFY here returns from verifyPieces only; callers check QTest::currentTestFailed() to
    // stop.
    QVERIFY(whole.ok);
    // The interval in samples per channel.
    const quint64 interval = quint64(intervalSeconds) * whole.rate;
    QStringList expectedFiles;
    quint64 offset = 0;
    for (const FlacCutResult::Piece &piece : result.pieces) {
        // Failed pieces are skipped, and the folder check below requires that they left no file.
        if (!piece.failure.text.isEmpty())
            continue;
        expectedFiles.append(QFileInfo(piece.path).fileName());
        QVERIFY2(flacTestPasses(piece.path), qPrintable(piece.path));
        const fixtures::Decoded decoded = fixtures::decodeFlac(piece.path);
        QVERIFY(decoded.ok && decoded.md5Ok && decoded.md5Set);
        QCOMPARE(decoded.rate, whole.rate);
        QCOMPARE(decoded.channels, whole.channels);
        QCOMPARE(decoded.bps, whole.bps);
        // The header's length must match the audio the piece actually holds.
        QCOMPARE(decoded.headerTotal, decoded.length());
        // Piece n starts n-1 intervals in. With 3.5 s at 44.1 kHz and a 1 s interval, piece 4
        // starts at 132300 and holds min(44100, 22050) samples.
        const quint64 start = quint64(piece.number - 1) * interval;
        QVERIFY(start < whole.length());
        QCOMPARE(decoded.length(), std::min(interval, whole.length() - start));
        // The samples are interleaved, so the reference is entered at start times channels.
        QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(),
                           whole.samples.begin() + qsizetype(start * whole.channels)));
        offset = std::max(offset, start + decoded.length());
    }
    // The folder must hold the written pieces and nothing else: no file from a failed piece and no
    // temporary.
    QCOMPARE(fixtures::filesIn(folder), expectedFiles);
}

// Where a stream's frames start: after "fLaC" and the last metadata block.
qsizetype framesStart(const QByteArray &stream)
{
    // Starts past the four bytes "fLaC"; each block header has a last-block flag in its top bit
    // and a 24-bit big-endian length.
    qsizetype at = 4;
    // Stops after the flagged last block, or where a block header would no longer fit; for
    // writeStream's streams, the frames start at 42.
    for (bool last = false; !last && at + 4 <= stream.size();) {
        last = (uchar(stream[at]) & 0x80) != 0;
        at += 4 + qsizetype(qFromBigEndian<quint32>(stream.constData() + at) & 0xffffff);
    }
    return at;
}

// `samples` (interleaved) as libFLAC's level 5 encodes them with its own MD5,
// no metadata but STREAMINFO.
QByteArray libflacLevel5(const fixtures::Decoded &audio)
{
    QByteArray out;
    // Encodes the decoded audio again with libFLAC at level 5.
    FLAC__StreamEncoder *encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, audio.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, audio.bps);
    FLAC__stream_encoder_set_sample_rate(encoder, audio.rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    struct Sink
    {
        QByteArray *out;
        // The write position within out, moved by seek.
        qsizetype at = 0;
    } sink{&out};
    auto write = [](const FLAC__StreamEncoder *, const FLAC__byte buffer[], size_t bytes, uint32_t,
                    uint32_t, void *data) {
        auto *s = static_cast<Sink *>(data);
        const QByteArray part(reinterpret_cast<const char *>(buffer), qsizetype(bytes));
        // Writes at the end append; writes after a seek back replace bytes in place, as when
        // finish rewrites STREAMINFO with the totals and the MD5.
        if (s->at == s->out->size())
            s->out->append(part);
        else
            s->out->replace(s->at, part.size(), part);
        s->at += part.size();
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    auto seek = [](const FLAC__StreamEncoder *, FLAC__uint64 offset, void *data) {
        static_cast<Sink *>(data)->at = qsizetype(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    };
    auto tell = [](const FLAC__StreamEncoder *, FLAC__uint64 *offset, void *data) {
        *offset = FLAC__uint64(static_cast<Sink *>(data)->at);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    };
    // Each step runs only if the one before it succeeded; the sample count is per channel.
    const bool ok = FLAC__stream_encoder_init_stream(encoder, write, seek, tell, nullptr, &sink) ==
                        FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
                    FLAC__stream_encoder_process_interleaved(encoder, audio.samples.data(),
                                                             unsigned(audio.length())) &&
                    FLAC__stream_encoder_finish(encoder);
    // The encoder is deleted whether or not encoding worked; on failure the caller gets an empty
    // array to test.
    FLAC__stream_encoder_delete(encoder);
    return ok ? out : QByteArray();
}

} // namespace

class TestFlacCutter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // ffmpeg makes the inputs, flac tests the pieces and metaflac edits metadata; the other
        // tests depend on all three.
        for (const char *tool : {"ffmpeg", "flac", "metaflac"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    }

    void readsTheHeaderOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<bool>("md5Set");
        // 2.5 s at 44.1 kHz is 110250 samples. The pipe row has neither a total nor an MD5, and
        // the invalid rows expect zeros throughout.
        QTest::newRow("plain") << "plain" << true << 44100u << 2u << 16u << quint64(110250) << true;
        QTest::newRow("after an ID3v2 tag")
            << "id3" << true << 44100u << 2u << 16u << quint64(110250) << true;
        QTest::newRow("named .wav")
            << "renamed" << true << 44100u << 2u << 16u << quint64(110250) << true;
        QTest::newRow("from a pipe")
            << "pipe" << true << 44100u << 2u << 16u << quint64(0) << false;
        QTest::newRow("WAV named .flac") << "wav" << false << 0u << 0u << 0u << quint64(0) << false;
        QTest::newRow("empty") << "empty" << false << 0u << 0u << 0u << quint64(0) << false;
        QTest::newRow("missing") << "missing" << false << 0u << 0u << 0u << quint64(0) << false;
    }

    void readsTheHeaderOnly()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.path() + "/a.flac";
        // "renamed" and "id3" start from the plain tone, so neither the extension nor a leading
        // ID3v2 tag may change what is read; "missing" creates nothing at the path.
        if (kind == "plain" || kind == "id3" || kind == "renamed")
            QVERIFY(makeStereoTone(path, 2.5) && (kind != "id3" || fixtures::prependId3v2(path)));
        if (kind == "renamed") {
            QVERIFY(QFile::rename(path, dir.path() + "/a.wav"));
            path = dir.path() + "/a.wav";
        } else if (kind == "pipe") {
            QByteArray stream;
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=1", "-ac", "2",
                                      "-sample_fmt", "s16", "-f", "flac", "-"},
                                     &stream));
            QVERIFY(fixtures::writeAll(path, stream));
        } else if (kind == "wav")
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-f", "wav", path}));
        else if (kind == "empty")
            QVERIFY(fixtures::writeAll(path, {}));

        const FlacStreamInfo info = readFlacStreamInfo(path);
        QTEST(info.valid, "valid");
        // isFlacStream must agree with info.valid in every row.
        QTEST(isFlacStream(path), "valid");
        QTEST(info.sampleRate, "rate");
        QTEST(info.channels, "channels");
        QTEST(info.bitsPerSample, "bits");
        QTEST(info.totalSamples, "total");
        QTEST(info.md5Set, "md5Set");
    }

    void piecesAreExact_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("fileError"); // expected part; empty: none
        auto row = [](const char *kind, qint64 interval, int pieces, Check check,
                      const QString &fileError = QString()) {
            QTest::newRow(kind) << interval << pieces << check << fileError;
        };
        // At 1 s intervals, 3.5 s gives four pieces and 2.5 s gives three.
        row("16-bit stereo 44.1 kHz, JPEG cover", 1, 4, Check::Verified);
        row("24-bit 6 channels 96 kHz", 1, 3, Check::Verified);
        row("8-bit mono 8 kHz", 1, 4, Check::Verified);
        row("32-bit stereo 192 kHz", 1, 3, Check::Verified);
        row("variable blocksize", 1, 4, Check::Verified);
        row("no length or MD5 in the header", 2, 2, Check::NotSet);
        // Its seek table is laid out for 30 s: the points it never reaches must not stay.
        row("no length, one piece shorter than the interval", 30, 1, Check::NotSet);
        row("ID3v2 in front, PNG and GIF pictures, application block", 1, 3, Check::Verified);
        row("cue sheet, length an exact multiple of the interval", 2, 2, Check::Verified);
        row("MD5 does not match", 1, 3, Check::Mismatch);
        row("header understates the length", 1, 4, Check::Verified);
        // The header's 2^36-1 samples claim far more than the 3.5 s of audio; the cut still
        // verifies four whole pieces and reports the gap as a file failure.
        row("header claims 2^36 samples", 1, 4, Check::Verified,
            "the audio ends at 00:00:03, before the 432:51:05 its header announces; the file "
            "may be cut short");
    }

    void piecesAreExact()
    {
        QFETCH(qint64, interval);
        QFETCH(int, pieces);
        QFETCH(QString, fileError);
        QTemporaryDir dir;
        QString input, reference;
        // The data tag names the kind that makeInput builds.
        QVERIFY(makeInput(QTest::currentDataTag(), dir.path(), &input, &reference));
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // Kept so the end of the test can check that the input was left byte for byte as it was.
        const QByteArray inputBytes = fixtures::readAll(input);

        RecordingObserver observer;
        std::atomic<bool> stop{false};
        // The stop flag is never set here.
        const FlacCutResult result = cutFlac(requestFor(input, out, interval), &observer, &stop);

        QCOMPARE(failureClause(result.fileFailure), fileError);
        QTEST(result.check, "check");
        QVERIFY(!result.stopped);
        QCOMPARE(result.pieces.size(), pieces);
        for (int i = 0; i < pieces; ++i) {
            QCOMPARE(result.pieces.at(i).number, i + 1);
            QCOMPARE(result.pieces.at(i).path, pieceIn(out, i + 1));
            QVERIFY2(result.pieces.at(i).failure.text.isEmpty(),
                     qPrintable(result.pieces.at(i).failure.text));
        }
        verifyPieces(result, out, reference, interval);
        // verifyPieces' checks only leave verifyPieces, so a failure there is caught here.
        if (QTest::currentTestFailed())
            return;
        const fixtures::Decoded whole = fixtures::decodeFlac(reference);
        // The count of decoded samples is the audio's real length, whatever the header says.
        QCOMPARE(result.samplesDecoded, whole.length());
        // The last piece starts inside the audio, so no empty piece was made: with 4 s and 2 s
        // pieces, 88200 is below 176400.
        QCOMPARE(quint64(interval) * whole.rate * (pieces - 1) < whole.length(), true);
        QCOMPARE(fixtures::readAll(input), inputBytes);

        // Tags, pictures and application data travel byte for byte; the cue
        // sheet, which describes the whole file, does not.
        for (const FlacCutResult::Piece &piece : result.pieces) {
            // FLAC block types: 6 for pictures, 2 for application data, 5 for the cue sheet, 1 for
            // padding and 3 for the seek table. Each piece has exactly one padding block and one
            // seek table of its own.
            QCOMPARE(fixtures::commentFields(piece.path), fixtures::commentFields(input));
            QCOMPARE(fixtures::blocksOfType(piece.path, 6), fixtures::blocksOfType(input, 6));
            QCOMPARE(fixtures::blocksOfType(piece.path, 2), fixtures::blocksOfType(input, 2));
            QVERIFY(fixtures::blocksOfType(piece.path, 5).isEmpty());
            QCOMPARE(fixtures::blocksOfType(piece.path, 1).size(), 1);
            const QList<QByteArray> seekTables = fixtures::blocksOfType(piece.path, 3);
            QCOMPARE(seekTables.size(), 1);
            // No seek point points beyond the piece's audio.
            const quint64 frames = fixtures::decodeFlac(piece.path).length();
            // Seek points are 18 bytes each, the first 8 being the sample number; all ones marks a
            // placeholder point.
            for (qsizetype at = 0; at + 18 <= seekTables.first().size(); at += 18) {
                const quint64 sample = qFromBigEndian<quint64>(seekTables.first().constData() + at);
                QVERIFY(sample == ~quint64(0) || sample < frames);
            }
        }
        // The input must itself hold these blocks, or the comparisons above would pass with both
        // sides empty.
        if (QTest::currentDataTag() == QByteArray("16-bit stereo 44.1 kHz, JPEG cover"))
            QCOMPARE(fixtures::blocksOfType(input, 6).size(), 1);
        if (QTest::currentDataTag() ==
            QByteArray("ID3v2 in front, PNG and GIF pictures, application block")) {
            QCOMPARE(fixtures::blocksOfType(input, 6).size(), 2);
            QCOMPARE(fixtures::blocksOfType(input, 2).size(), 1);
        }

        QList<qint64> numbers;
        for (int i = 1; i <= pieces; ++i)
            numbers.append(i);
        // Sorted, because with two workers the pieces may start and finish out of order.
        QList<qint64> started = observer.started, written = observer.written;
        std::sort(started.begin(), started.end());
        std::sort(written.begin(), written.end());
        QCOMPARE(started, numbers);
        QCOMPARE(written, numbers);
        QVERIFY(observer.failed.isEmpty());
        QCOMPARE(observer.lastDone, whole.length());
        // No two observer calls ran at the same time.
        QVERIFY(!observer.overlapped);
    }

    // The pieces' MD5s are computed beside the encoders, not by them: every
    // piece must still be, frame for frame and in its STREAMINFO (lengths,
    // frame sizes, MD5), what libFLAC's level 5 makes of its audio alone.
    void piecesAreLibflacLevel5Bytes_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::newRow("16-bit stereo 44.1 kHz, JPEG cover") << qint64(1);
        QTest::newRow("24-bit 6 channels 96 kHz") << qint64(1);
        QTest::newRow("8-bit mono 8 kHz") << qint64(2);
    }

    void piecesAreLibflacLevel5Bytes()
    {
        QFETCH(qint64, interval);
        QTemporaryDir dir;
        QString input, reference;
        QVERIFY(makeInput(QTest::currentDataTag(), dir.path(), &input, &reference));
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // Both the observer and the stop flag may be null.
        const FlacCutResult result = cutFlac(requestFor(input, out, interval), nullptr, nullptr);
        QCOMPARE(result.check, Check::Verified);
        QVERIFY(result.pieces.size() >= 2);
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY2(!piece.failure, qPrintable(piece.failure.text));
            const QByteArray bytes = fixtures::readAll(piece.path);
            const QByteArray expected = libflacLevel5(fixtures::decodeFlac(piece.path));
            QVERIFY(!expected.isEmpty());
            // Bytes 8 to 41 are STREAMINFO's body, past "fLaC" and the block header; the hex form
            // makes any difference readable in the failure message.
            QCOMPARE(bytes.mid(8, 34).toHex(), expected.mid(8, 34).toHex());
            // The metadata differs, since libflacLevel5 writes only STREAMINFO, so only the frames
            // from framesStart on are compared.
            QVERIFY(bytes.mid(framesStart(bytes)) == expected.mid(framesStart(expected)));
        }
    }

    void damagedInputKeepsWholePieces_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error"); // a regular expression
        QTest::addColumn<int>("minKept");
        // Captures the piece number and the time at which decoding failed.
        const QString atPiece = "^decoding failed in piece (\\d+) at (\\d\\d:\\d\\d:\\d\\d): .+";
        QTest::newRow("damaged frame") << "flip" << atPiece << 2;
        QTest::newRow("cut short")
            << "truncate"
            << "^decoding failed in piece (\\d+) at (\\d\\d:\\d\\d:\\d\\d): the file ends in the "
               "middle of a frame \\(cut short\\)$"
            << 2;
        QTest::newRow("not FLAC") << "wav"
                                  << "^not a FLAC stream$" << 0;
        // Neither a WAV nor a missing file yields any piece.
        QTest::newRow("missing") << "missing"
                                 << "^cannot be opened: " << 0;
    }

    void damagedInputKeepsWholePieces()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QFETCH(int, minKept);
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // A 6 s tone, which would make six pieces if nothing were wrong.
        QVERIFY(makeStereoTone(original, 6));
        QByteArray bytes = fixtures::readAll(original);
        // The damage starts at 70% of the file's bytes, so pieces before it can still come out
        // whole, as minKept requires.
        const qsizetype at = bytes.size() * 7 / 10;
        if (damage == "flip") {
            // Sixteen bytes are inverted in place.
            for (qsizetype i = at; i < at + 16; ++i)
                bytes[i] = char(~bytes.at(i));
        } else if (damage == "truncate") {
            bytes.truncate(at);
        } else if (damage == "wav") {
            // The WAV is written straight to the input path; the "missing" row writes nothing
            // there.
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-f", "wav", input}));
        }
        if (damage == "flip" || damage == "truncate")
            QVERIFY(fixtures::writeAll(input, bytes));

        RecordingObserver observer;
        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(requestFor(input, out, 1), &observer, &stop);

        const QRegularExpressionMatch match =
            QRegularExpression(error).match(failureClause(result.fileFailure));
        QVERIFY2(match.hasMatch(), qPrintable(failureClause(result.fileFailure)));
        // The audio was not all decoded, so the MD5 was not checked.
        QCOMPARE(result.check, Check::NotChecked);
        QVERIFY(!result.stopped);
        QVERIFY(result.piecesWritten() >= minKept);
        // Damage in the input fails the file, never an individual piece.
        QCOMPARE(result.piecesFailed(), 0);
        // Only the rows whose error names a piece and a time have two captures.
        if (match.lastCapturedIndex() == 2) {
            // The piece named is the one the time falls in, and every piece
            // before it is kept whole.
            const qint64 piece = match.captured(1).toLongLong();
            const QStringList hms = match.captured(2).split(':');
            const qint64 seconds =
                hms[0].toLongLong() * 3600 + hms[1].toLongLong() * 60 + hms[2].toLongLong();
            // With 1 s pieces, a failure at 00:00:04 lies in piece 5, so pieces 1 to 4, and no
            // more, must be written and listed.
            QCOMPARE(piece, seconds + 1);
            QCOMPARE(result.piecesWritten(), piece - 1);
            QCOMPARE(result.pieces.size(), piece - 1);
        }
        // The written pieces must match the undamaged original.
        verifyPieces(result, out, original, 1);
    }

    // Frames left out of a stream (or one there twice), in both ways of
    // cutting: where a frame's number lies past the end of the one before,
    // libFLAC writes silence for the gap (and the version Debian ships zeroes
    // the start of the next frame too), so both stop there alike and say how
    // much is missing; frames whose numbers only overlap are audio libFLAC
    // plays, which both cut as it decodes them.
    void framesMissing_data()
    {
        QTest::addColumn<unsigned>("blockSize");
        QTest::addColumn<QList<int>>("dropped"); // frames left out, by index
        QTest::addColumn<int>("twice");          // a frame written twice (-1: none)
        QTest::addColumn<bool>("sampleNumbered");
        QTest::addColumn<unsigned>("minBlock"); // STREAMINFO's; 0: the block size
        QTest::addColumn<QString>("error");     // a regular expression; empty: none
        QTest::addColumn<int>("written");
        // %1 is the piece, %2 the time, %3 the seconds left out and %4 the samples.
        const QString failed = "^decoding failed in piece %1 at %2: a frame is missing here: "
                               "%3 s of audio \\(%4 samples\\) left out$";
        // Every row appears twice, once re-encoded and once with copyFrames set, which its tag
        // marks with "(copy)".
        for (const bool copy : {false, true}) {
            const char *mode = copy ? " (copy)" : "";
            // Frame 30 of 4096 starts at sample 122880, 2.79 s in, inside piece 3, and 4096
            // samples is 0.093 s. In the next row, frames 20 and 21 of 4410 start at 88200,
            // exactly 2 s, and leave out 8820 samples.
            QTest::addRow("a frame missing in piece 3%s", mode)
                << 4096u << QList<int>{30} << -1 << false << 0u
                << failed.arg(3).arg("00:00:02", "0\\.093").arg(4096) << 2;
            // The gap starts where piece 3 does: pieces 1 and 2 are whole.
            QTest::addRow("two frames missing at a piece's start%s", mode)
                << 4410u << QList<int>{20, 21} << -1 << false << 0u
                << failed.arg(3).arg("00:00:02", "0\\.200").arg(8820) << 2;
            // Frame 10 starts at sample 40960, 0.93 s in, so even piece 1 stops short and nothing
            // is written.
            QTest::addRow("a frame missing, sample-numbered frames%s", mode)
                << 4096u << QList<int>{10} << -1 << true << 0u
                << failed.arg(1).arg("00:00:00", "0\\.093").arg(4096) << 0;
            // libFLAC reads frame numbers as sample numbers here: no gap.
            QTest::addRow("a frame missing, STREAMINFO with two block sizes%s", mode)
                << 4096u << QList<int>{30} << -1 << false << 1152u << QString() << 4;
            // One repeated frame adds 4096 samples, 180496 in all, which reaches past four whole
            // seconds and gives five pieces.
            QTest::addRow("a frame twice%s", mode)
                << 4096u << QList<int>{} << 12 << false << 0u << QString() << 5;
        }
    }

    void framesMissing()
    {
        QFETCH(unsigned, blockSize);
        QFETCH(QList<int>, dropped);
        QFETCH(int, twice);
        QFETCH(bool, sampleNumbered);
        QFETCH(unsigned, minBlock);
        QFETCH(QString, error);
        QFETCH(int, written);
        // The copy rows are recognized by the ending of their tag.
        const bool copy = QString(QTest::currentDataTag()).endsWith("(copy)");
        QTemporaryDir dir;
        const QString original = dir.path() + "/original.flac", input = dir.path() + "/Album.flac";
        const QString out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // Four seconds of stereo is 176400 samples per channel: 44 frames of 4096, or 40 of 4410.
        const unsigned channels = 2, total = 4 * 44100;
        const std::vector<FLAC__int32> pcm =
            fixtures::noisyTone(total, channels, 9000, 0.02, 4321, 25);
        fixtures::FrameEncoding encoding;
        encoding.channels = channels;
        encoding.blockSize = blockSize;
        QList<QByteArray> frames = fixtures::encodeFrames(pcm, encoding);
        QVERIFY(frames.size() >= 40);
        // Each frame's header is rewritten to carry its first sample number, i times the block
        // size, in place of its frame number.
        if (sampleNumbered) {
            for (qsizetype i = 0; i < frames.size(); ++i)
                frames[i] = fixtures::detail::asVariableFrame(frames.at(i), quint64(i) * blockSize);
        }
        // minBlock 0 means a fixed block size; any other value makes STREAMINFO's two block sizes
        // disagree.
        const unsigned smallest = minBlock ? minBlock : blockSize;
        // The undamaged stream, used to check the pieces cut before a gap.
        QVERIFY(writeStream(original, frames, channels, smallest, blockSize, total, pcm));
        QList<QByteArray> damaged;
        // Dropped frames are skipped, and the repeated frame directly follows itself.
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (!dropped.contains(int(i)))
                damaged.append(frames.at(i));
            if (i == twice)
                damaged.append(frames.at(i));
        }
        // The header claims the frames' length: only their numbers tell.
        const quint64 length =
            quint64(total) + (twice >= 0 ? blockSize : 0) - quint64(dropped.size()) * blockSize;
        QVERIFY(writeStream(input, damaged, channels, smallest, blockSize, length, pcm));

        FlacCutRequest request = requestFor(input, out, 1);
        request.copyFrames = copy;
        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(request, nullptr, &stop);
        QVERIFY(!result.stopped);
        QCOMPARE(result.piecesFailed(), 0);
        QCOMPARE(result.piecesWritten(), written);
        // With no gap, the cut follows what libFLAC decodes, and that audio's MD5 differs from the
        // header's.
        if (error.isEmpty()) {
            // The audio libFLAC decodes, the header's MD5 not matching it.
            QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                     qPrintable(failureClause(result.fileFailure)));
            QCOMPARE(result.check, Check::Mismatch);
            const fixtures::Decoded decoded = fixtures::decodeFlac(input);
            QVERIFY(decoded.ok);
            QCOMPARE(decoded.length(), length);
            // The pieces are checked against the damaged input's own decoded audio.
            verifyPieces(result, out, input, 1);
        } else {
            QVERIFY2(QRegularExpression(error).match(failureClause(result.fileFailure)).hasMatch(),
                     qPrintable(failureClause(result.fileFailure)));
            // A cut that stops at a gap leaves the MD5 unchecked.
            QCOMPARE(result.check, Check::NotChecked);
            // The pieces before the gap hold the file's own audio.
            verifyPieces(result, out, original, 1);
        }
    }

    void existingPieceIsNotReplaced_data()
    {
        QTest::addColumn<bool>("whileEncoding");
        QTest::newRow("there before the cut") << false;
        QTest::newRow("appears while the piece is encoded") << true;
    }

    void existingPieceIsNotReplaced()
    {
        QFETCH(bool, whileEncoding);
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeStereoTone(input, 3.5));
        const QByteArray theirs = "someone else's file";
        const QString taken = pieceIn(out, 2);
        RecordingObserver observer;
        // In this row the other file appears while piece 2 is being encoded, written from inside
        // pieceStarted.
        if (whileEncoding)
            observer.onStarted = [&](qint64 n) {
                if (n == 2)
                    fixtures::writeAll(taken, theirs);
            };
        else
            QVERIFY(fixtures::writeAll(taken, theirs));

        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(requestFor(input, out, 1), &observer, &stop);

        QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                 qPrintable(failureClause(result.fileFailure)));
        QCOMPARE(result.check, Check::Verified);
        QCOMPARE(result.pieces.size(), 4);
        // Piece 2 fails alone with its own message, while pieces 1, 3 and 4 are written.
        QCOMPARE(result.pieces.at(1).failure.text,
                 "Album-0002.flac already exists in the output folder; it was not replaced");
        QCOMPARE(result.piecesWritten(), 3);
        QCOMPARE(observer.failed, QList<qint64>{2});
        // The other file is left as it was.
        QCOMPARE(fixtures::readAll(taken), theirs);
        // Three pieces plus the other file.
        QCOMPARE(fixtures::filesIn(out).size(), 4); // no temporary left
        // Removed so that verifyPieces finds only the written pieces.
        QVERIFY(QFile::remove(taken));
        verifyPieces(result, out, input, 1);
    }

    void inputIsNeverWritten_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("its own path") << false;
        QTest::newRow("through a linked folder") << true;
    }

    void inputIsNeverWritten()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        QVERIFY(makeStereoTone(input, 2.5));
        const QByteArray before = fixtures::readAll(input);
        const QString link = dir.path() + "/link";
        // A symbolic link to the temporary folder itself, so a path through it reaches the input
        // by another route.
        QVERIFY(QFile::link(dir.path(), link));
        const QString clash = (throughLink ? link : dir.path()) + "/Album.flac";

        FlacCutRequest request = requestFor(input, out, 1);
        // The canonical path is protected, and the row through the link checks that the protection
        // still holds for a path that goes through it.
        request.protectedPaths = {QFileInfo(input).canonicalFilePath()};
        // Piece 1 is pointed at the input itself; the other pieces go to out.
        request.piecePath = [&](qint64 n) { return n == 1 ? clash : pieceIn(out, n); };
        std::atomic<bool> stop{false};
        const FlacCutResult result = cutFlac(request, nullptr, &stop);

        QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                 qPrintable(failureClause(result.fileFailure)));
        QCOMPARE(result.pieces.size(), 3);
        // Piece 1 fails, naming the path it was given.
        QCOMPARE(result.pieces.at(0).failure.text,
                 "not written, it would replace the input file " + clash);
        QCOMPARE(result.piecesWritten(), 2);
        QCOMPARE(fixtures::readAll(input), before);
        // Nothing was written beside the input.
        QCOMPARE(fixtures::filesIn(dir.path()), QStringList{"Album.flac"});
        verifyPieces(result, out, input, 1);
    }

    void unwritableFolderFailsEveryPiece_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // expected part
        QTest::addColumn<bool>("copy");      // pieces of the input's own frames
        for (const bool copy : {false, true}) {
            const char *mode = copy ? " (copy)" : "";
            // The reasons are the system's texts for ENOENT, ENOTDIR, EACCES and EFBIG.
            QTest::addRow("missing folder%s", mode) << "missing"
                                                    << "No such file or directory" << copy;
            QTest::addRow("a file in the folder's place%s", mode) << "file"
                                                                  << "Not a directory" << copy;
            QTest::addRow("read-only folder%s", mode) << "readonly"
                                                      << "Permission denied" << copy;
            QTest::addRow("writes fail midway%s", mode) << "limit"
                                                        << "File too large" << copy;
        }
    }

    void unwritableFolderFailsEveryPiece()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(bool, copy);
        // Root ignores the folder's permissions, so this row could not fail the way it expects.
        if (kind == "readonly" && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac";
        QVERIFY(makeStereoTone(input, 3.5));
        QString out = dir.path() + "/out";
        if (kind == "file") {
            // A plain file stands where the folder should be.
            QVERIFY(fixtures::writeAll(out, "x"));
        } else if (kind != "missing") {
            QVERIFY(QDir().mkpath(out));
        }
        if (kind == "readonly")
            QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));

        RecordingObserver observer;
        std::atomic<bool> stop{false};
        FlacCutResult result;
        FlacCutRequest request = requestFor(input, out, 1);
        request.copyFrames = copy;
        if (kind == "limit") {
            // A file size limit makes write() fail with EFBIG partway through a piece.
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            // SIGXFSZ would otherwise end the process when the limit is passed; with it ignored,
            // the write fails with EFBIG instead.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // Only the soft limit is lowered, and both it and the signal handler are restored
            // right after the cut.
            small.rlim_cur = 12000;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            result = cutFlac(request, &observer, &stop);
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            result = cutFlac(request, &observer, &stop);
        }
        if (kind == "readonly")
            QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY2(failureClause(result.fileFailure).isEmpty(),
                 qPrintable(failureClause(result.fileFailure)));
        // The audio is still decoded to the end and its MD5 checked, even though no piece could be
        // written.
        QCOMPARE(result.check, Check::Verified);
        QCOMPARE(result.pieces.size(), 4);
        QCOMPARE(result.piecesFailed(), 4);
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY2(piece.failure.text.contains(QFileInfo(piece.path).fileName()) &&
                         piece.failure.text.contains(reason),
                     qPrintable(piece.failure.text));
        }
        QCOMPARE(observer.failed.size(), 4);
        QVERIFY(observer.written.isEmpty());
        // Where the folder exists, no failed piece left anything in it.
        if (QFileInfo(out).isDir())
            QCOMPARE(fixtures::filesIn(out), QStringList());
    }

    void stopEndsTheCut()
    {
        QTemporaryDir dir;
        const QString input = dir.path() + "/Album.flac", out = dir.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // More PCM than the queues hold: the decoder is waiting when the stop comes.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=96000:d=50", "-ac", "6",
                                  "-channel_layout", "5.1", "-sample_fmt", "s16", input}));

        std::atomic<bool> stop{false};
        QSemaphore firstWritten, stopSet;
        RecordingObserver observer;
        // On the first written piece only, the callback signals the stopper and then waits up to
        // 10 s for it, so stop is already set when this callback returns.
        observer.onWritten = [&](qint64) {
            // written already holds this piece when onWritten runs, so a size of 1 means the first
            // piece.
            if (observer.written.size() == 1) {
                firstWritten.release();
                stopSet.tryAcquire(1, 10000);
            }
        };
        // Waits up to 60 s for the first piece, then sets stop; it releases stopSet either way, so
        // the callback is never left waiting.
        std::thread stopper([&] {
            if (firstWritten.tryAcquire(1, 60000))
                stop = true;
            stopSet.release();
        });
        const FlacCutResult result = cutFlac(requestFor(input, out, 1), &observer, &stop);
        stopper.join();

        QVERIFY(result.stopped);
        QVERIFY(failureClause(result.fileFailure).isEmpty());
        // A stopped cut does not check the MD5.
        QCOMPARE(result.check, Check::NotChecked);
        QVERIFY(result.piecesWritten() >= 1);
        // Fewer than the 50 pieces that the 50 s of audio would make.
        QVERIFY(result.piecesWritten() < 50);
        QCOMPARE(result.piecesFailed(), 0);
        // Only whole pieces are left, and no temporary.
        verifyPieces(result, out, input, 1);
    }
};

QTEST_GUILESS_MAIN(TestFlacCutter)
#include "test_flac_cutter.moc"
