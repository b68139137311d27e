// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_copy_cutter.h"

#include "core/files/file_ops.h"
#include "core/flac/copy/flac_copy_hashes.h"
#include "core/flac/copy/flac_copy_piece.h"
#include "core/flac/copy/flac_copy_reader.h"
#include "core/flac/cut/flac_cut_reporter.h"
#include "core/flac/decode/flac_run_decoder.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/format/piece_tags.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QThread>
#include <algorithm>
#include <deque>
#include <memory>

namespace tessaline {

namespace {

using BlockPointer = std::unique_ptr<FLAC__StreamMetadata, void (*)(FLAC__StreamMetadata *)>;

// The piece being filled, the pieces waiting for the MD5 of their audio, and
// the outcomes of those done.
class CopyPieces
{
public:
    CopyPieces(const FlacCutRequest &request, const FlacCutPlan &plan, const FlacCopyFormat &format,
               const QList<const FLAC__StreamMetadata *> &copied, FlacCutReporter &reporter,
               FlacRunDecoder &edges, FlacCopyHashes *hashes)
        : m_request(request), m_plan(plan), m_expected(plan.count()), m_format(format),
          m_copied(copied), m_reporter(reporter), m_edges(edges), m_hashes(hashes)
    {}

    // A whole frame starting at sample `first`: copied into the piece that
    // holds it all, or decoded and its samples encoded again on either side
    // of a cut. False when the cut cannot go on (failure(), or the hashes').
    bool take(const uint8_t *bytes, std::size_t size, quint64 first, unsigned samples)
    {
        if (m_hashes && !m_hashes->add(bytes, size, samples))
            return false;
        m_decodedFrame = false;
        unsigned done = 0;
        while (done < samples) {
            const quint64 at = first + done;
            const qint64 piece = m_plan.plan.pieceAt(at);
            if (piece != m_current) {
                end();
                begin(piece);
            }
            const unsigned count =
                unsigned(std::min<quint64>(samples - done, m_plan.plan.pieceEnd(piece) - at));
            if (m_writer) {
                Failure added;
                if (count == samples && !m_writer->needsSamples())
                    added = m_writer->addFrame(bytes, size, samples);
                else if (decode(bytes, size, first, samples))
                    added = m_writer->addSamples(m_planes.data(), done, count);
                else
                    return false;
                if (added)
                    fail(added);
            }
            done += count;
        }
        m_reporter.addDone(samples);
        commitWaiting(false);
        return true;
    }

    // Ends the piece in progress: complete, it is committed (once the MD5
    // of its audio is in), else dropped.
    void end(bool complete = true)
    {
        if (m_current < 0)
            return;
        if (m_writer) {
            if (!complete)
                m_writer->discard();
            else if (m_hashes)
                m_waiting.push_back(Waiting{m_current, m_number, m_path, std::move(m_writer),
                                            std::move(m_numbered)});
            else
                commit(*m_writer, m_number, m_path, QByteArray());
        }
        m_writer.reset();
        m_numbered.reset();
        m_current = -1;
    }

    // Commits the pieces whose MD5 is ready; with `wait`, all of them, waiting
    // for their MD5 (a piece whose audio failed to decode is dropped).
    void commitWaiting(bool wait)
    {
        while (!m_waiting.empty()) {
            Waiting &piece = m_waiting.front();
            QByteArray md5;
            const FlacCopyHashes::Digest digest = m_hashes->piece(piece.index, wait, &md5);
            if (digest == FlacCopyHashes::Digest::Pending)
                return;
            if (digest == FlacCopyHashes::Digest::Ready)
                commit(*piece.writer, piece.number, piece.path, md5);
            else
                piece.writer->discard();
            m_waiting.pop_front();
        }
    }

    bool completeAt(quint64 samples) const
    {
        return m_current >= 0 && samples >= m_plan.plan.pieceEnd(m_current);
    }

    QList<FlacCutResult::Piece> pieces() const
    {
        QList<FlacCutResult::Piece> pieces = m_pieces;
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const FlacCutResult::Piece &a, const FlacCutResult::Piece &b) {
                             return a.number < b.number;
                         });
        return pieces;
    }

    // Why a frame at a cut could not be decoded, and where.
    const Failure &failure() const { return m_failure; }
    quint64 failedAt() const { return m_failedAt; }

private:
    struct Waiting
    {
        qint64 index;
        qint64 number;
        QString path;
        std::unique_ptr<FlacCopyPiece> writer;
        BlockPointer numbered;
    };

    bool decode(const uint8_t *bytes, std::size_t size, quint64 first, unsigned samples)
    {
        if (m_decodedFrame)
            return true;
        const unsigned channels = m_format.channels;
        m_samples.resize(std::size_t(samples) * channels);
        unsigned decoded = 0;
        Failure failure =
            m_edges.decode(bytes, size, [&](const FLAC__int32 *const planes[], unsigned count) {
                if (decoded + count > samples)
                    return false;
                for (unsigned c = 0; c < channels; ++c)
                    std::copy(planes[c], planes[c] + count,
                              m_samples.begin() + std::ptrdiff_t(c) * samples + decoded);
                decoded += count;
                return true;
            });
        if (!failure && decoded != samples)
            failure = Failure(FailureKind::Damaged,
                              QStringLiteral("a frame decodes to fewer samples than it holds"));
        if (failure) {
            m_failure = failure;
            m_failedAt = first;
            return false;
        }
        m_planes.resize(channels);
        for (unsigned c = 0; c < channels; ++c)
            m_planes[c] = m_samples.data() + std::size_t(c) * samples;
        m_decodedFrame = true;
        return true;
    }

    void begin(qint64 piece)
    {
        m_current = piece;
        m_number = piece + 1;
        m_path = std::size_t(piece) < m_plan.paths.size() ? m_plan.paths[std::size_t(piece)]
                                                          : m_request.piecePath(m_number);
        m_reporter.tell([&](FlacCutObserver &o) { o.pieceStarted(m_number, m_expected); });
        const Failure refusal = pieceRefusal(m_path, m_request.protectedPaths);
        if (refusal) {
            record(m_number, m_path, refusal);
            return;
        }
        QList<const FLAC__StreamMetadata *> blocks = m_copied;
        if ((m_request.options.number || !m_plan.pieceTexts.empty()) && !numberBlocks(blocks)) {
            record(m_number, m_path,
                   Failure(FailureKind::Writing, QStringLiteral("out of memory")));
            return;
        }
        FlacCopyFormat format = m_format;
        format.plannedSamples = m_plan.plan.length(piece, m_format.plannedSamples);
        if (format.plannedSamples == 0)
            format.plannedSamples = m_plan.plan.typicalLength(m_format.plannedSamples);
        m_writer = std::make_unique<FlacCopyPiece>(m_path, format, blocks);
        if (const Failure opened = m_writer->open())
            fail(opened);
    }

    void commit(FlacCopyPiece &writer, qint64 number, const QString &path, const QByteArray &md5)
    {
        record(number, path, writer.commit(md5));
    }

    void fail(const Failure &failure)
    {
        record(m_number, m_path, failure);
        m_writer.reset();
    }

    void record(qint64 number, const QString &path, const Failure &failure)
    {
        m_pieces.append(FlacCutResult::Piece{number, path, failure});
        if (!failure)
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceWritten(number, path); });
        else
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceFailed(number, failure.text); });
    }

    bool numberBlocks(QList<const FLAC__StreamMetadata *> &blocks)
    {
        const auto comment =
            std::find_if(blocks.begin(), blocks.end(), [](const FLAC__StreamMetadata *b) {
                return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
            });
        // The plan's own tags for the piece, else numbered ones.
        const FLAC__StreamMetadata *original = comment != blocks.end() ? *comment : nullptr;
        const std::size_t k = std::size_t(m_current);
        m_numbered.reset(
            m_plan.hasOwnTags(k, m_request.options.number)
                ? taggedComment(original, m_plan.pieceTexts[k].title, m_plan.pieceTexts[k].tags)
                : numberedComment(original, m_number, m_expected,
                                  stripExtension(fileNamePart(m_path))));
        if (!m_numbered)
            return false;
        if (comment != blocks.end())
            *comment = m_numbered.get();
        else
            blocks.prepend(m_numbered.get());
        return true;
    }

    const FlacCutRequest &m_request;
    const FlacCutPlan &m_plan;
    const qint64 m_expected;
    const FlacCopyFormat m_format;
    const QList<const FLAC__StreamMetadata *> m_copied;
    FlacCutReporter &m_reporter;
    FlacRunDecoder &m_edges;
    FlacCopyHashes *m_hashes;
    qint64 m_current = -1;
    qint64 m_number = 0;
    QString m_path;
    std::unique_ptr<FlacCopyPiece> m_writer;
    BlockPointer m_numbered{nullptr, FLAC__metadata_object_delete};
    std::deque<Waiting> m_waiting;
    QList<FlacCutResult::Piece> m_pieces;
    // The frame being taken, decoded when a cut or a check needs its samples.
    bool m_decodedFrame = false;
    std::vector<FLAC__int32> m_samples;
    std::vector<const FLAC__int32 *> m_planes;
    Failure m_failure;
    quint64 m_failedAt = 0;
};

// The pieces are the input's format, in blocks no longer than its own.
FlacCopyFormat copyFormat(const FlacStreamInfo &info, unsigned maxBlockSize, quint64 plannedSamples)
{
    FlacCopyFormat format;
    format.sampleRate = info.sampleRate;
    format.channels = info.channels;
    format.bitsPerSample = info.bitsPerSample;
    format.blockSize = maxBlockSize == 0 ? 4096 : std::clamp(maxBlockSize, 16u, 65535u);
    format.plannedSamples = plannedSamples;
    return format;
}

// How a copy cut's reading ended: stopped, failed (why, and at which
// sample), or read to the end.
struct CopyEnd
{
    bool complete = false;
    bool stopped = false;
    Failure failure;
    quint64 failedAt = 0;
    QByteArray inputMd5; // the audio's, when it was hashed to the end
};

// Why the reading ended early, and where: damage in the stream, a frame at a
// cut that does not decode, or a run the hashes could not decode.
CopyEnd endOfReading(const FlacCopyReader::Reading &reading, quint64 samplesRead,
                     const CopyPieces &pieces, const FlacCopyHashes *hashes,
                     const std::atomic<bool> *stop)
{
    CopyEnd ended;
    ended.failedAt = samplesRead;
    if (reading.end == FlacCopyReader::End::Failed) {
        ended.failure = reading.failure;
    } else if (reading.end == FlacCopyReader::End::Halted) {
        ended.failure = pieces.failure();
        ended.failedAt = pieces.failedAt();
        if (!ended.failure && hashes) {
            ended.failure = hashes->failure();
            ended.failedAt = hashes->failedAt();
        }
    }
    ended.stopped = reading.end == FlacCopyReader::End::Stopped || (stop && stop->load());
    ended.complete = reading.end == FlacCopyReader::End::Complete;
    return ended;
}

// Ends the piece in progress and commits those waiting for their MD5; the
// input's MD5 once all of it is hashed, or why a run failed to decode.
void finishPieces(CopyEnd &ended, CopyPieces &pieces, FlacCopyHashes *hashes)
{
    // A stop drops the piece in progress; a failure keeps it if all its samples were in.
    pieces.end(!ended.stopped &&
               (ended.complete || (ended.failure && pieces.completeAt(ended.failedAt))));
    if (!hashes)
        return;
    hashes->finish();
    pieces.commitWaiting(true);
    if (!ended.complete || ended.stopped)
        return;
    ended.inputMd5 = hashes->input();
    if (const Failure hashing = hashes->failure()) {
        ended.failure = hashing;
        ended.failedAt = hashes->failedAt();
    }
}

// The file's part of the result: stopped, failed where, or whole, its audio
// checked against the header's MD5 and length.
void tellEnd(FlacCutResult &result, const CopyEnd &ended, const FlacCopyReader::Reading &reading,
             const FlacStreamInfoBytes &stored, const FlacCutRequest &request,
             const FlacCutPlan &planned)
{
    const FlacStreamInfo &info = result.info;
    if (ended.stopped) {
        result.stopped = true;
    } else if (ended.failure) {
        result.fileFailure = Failure(
            ended.failure.kind,
            QStringLiteral("decoding failed in piece %1 at %2: %3")
                .arg(planned.plan.pieceAt(ended.failedAt) + 1)
                .arg(formatSeconds(qint64(ended.failedAt / info.sampleRate)), ended.failure.text));
    } else {
        const QByteArray announced(reinterpret_cast<const char *>(stored.data()) + 18, 16);
        result.check = !info.md5Set                  ? FlacCutResult::Check::NotSet
                       : !request.computeMd5         ? FlacCutResult::Check::FramesOnly
                       : ended.inputMd5 == announced ? FlacCutResult::Check::Verified
                                                     : FlacCutResult::Check::Mismatch;
        // Audio that matches the MD5 is all the audio there is: a header that
        // claims more has a wrong length, the file is not cut short.
        FlacHeader header;
        header.info = info;
        const Failure shortfall = result.check == FlacCutResult::Check::Verified
                                      ? audioShortfall(header, result.samplesDecoded, true)
                                      : reading.shortfall;
        result.fileFailure = shortfall;
    }
}

} // namespace

FlacCutResult cutFlacByCopy(const FlacCutRequest &request, const FlacCutPlan &planned,
                            const FlacHeader &header, FlacCutObserver *observer,
                            const std::atomic<bool> *stop)
{
    FlacCutResult result;
    result.info = header.info;
    const FlacStreamInfo &info = header.info;
    FlacCutReporter reporter(observer);
    FlacCopyReader reader(header, stop);
    if (const Failure opened = reader.open(request.inputPath)) {
        result.fileFailure = opened;
        return result;
    }
    result.metadataDamage = reader.metadataDamage();
    reporter.tell([&](FlacCutObserver &o) { o.cutStarted(info, planned.count()); });

    // The frames at the cuts are decoded here; with MD5s, every frame is
    // decoded again on the workers, one per core.
    FlacRunDecoder edges(reader.streamInfo());
    std::unique_ptr<FlacCopyHashes> hashes;
    if (request.computeMd5)
        hashes = std::make_unique<FlacCopyHashes>(reader.streamInfo(), info.channels,
                                                  info.bitsPerSample, planned.plan,
                                                  QThread::idealThreadCount(), info.md5Set);
    CopyPieces pieces(request, planned, copyFormat(info, reader.maxBlockSize(), planned.samples),
                      reader.copiedBlocks(), reporter, edges, hashes.get());
    const FlacCopyReader::Reading reading =
        reader.readAll([&](const uint8_t *bytes, std::size_t size, quint64 first,
                           unsigned samples) { return pieces.take(bytes, size, first, samples); });

    CopyEnd ended = endOfReading(reading, reader.samplesRead(), pieces, hashes.get(), stop);
    finishPieces(ended, pieces, hashes.get());
    hashes.reset();
    result.samplesDecoded = reader.samplesRead();
    result.pieces = pieces.pieces();
    tellEnd(result, ended, reading, reader.streamInfo(), request, planned);
    reporter.finalDone();
    return result;
}

} // namespace tessaline
