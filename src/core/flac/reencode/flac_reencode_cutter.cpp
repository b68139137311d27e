// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/reencode/flac_reencode_cutter.h"

#include "core/files/file_ops.h"
#include "core/flac/cut/flac_cut_reporter.h"
#include "core/flac/format/flac_header.h"
#include "core/flac/format/flac_input_file.h"
#include "core/flac/format/piece_tags.h"
#include "core/flac/reencode/flac_input_decoder.h"
#include "core/flac/reencode/flac_piece_writer.h"
#include "core/flac/reencode/pcm_queue.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QThread>
#include <algorithm>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline {

namespace {

// PCM held between the decoder and the encoders: enough for the decoder to
// run ahead so that every worker has a piece to encode. Short pieces need
// less, and every megabyte first used costs its pages.
constexpr std::size_t MaxPcmBudgetBytes = std::size_t(64) << 20;
constexpr std::size_t MinPcmBudgetBytes = std::size_t(8) << 20;

std::size_t pcmBudget(const FlacStreamInfo &info, quint64 pieceSamples, int workers)
{
    const double pieceBytes = double(pieceSamples) * info.channels * sizeof(int32_t);
    const double wanted = 2.0 * workers * pieceBytes;
    return std::size_t(std::clamp(wanted, double(MinPcmBudgetBytes), double(MaxPcmBudgetBytes)));
}

// Every piece has an encoder of its own, whose buffers (a few hundred
// kilobytes) are allocated when it starts and freed when it ends. By default
// glibc serves such blocks with fresh mappings and hands them back at once,
// so that every piece pays for faulting its pages in again, a large share of
// a cut into short pieces; keep them in the heap for reuse.
void keepFreedMemoryForReuse()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    });
}

// What the workers share: the request, the queue and the pieces' outcomes.
class PieceWorkers
{
public:
    PieceWorkers(const FlacCutRequest &request, const FlacPieceFormat &format,
                 const FlacCutPlan &plan, const QList<const FLAC__StreamMetadata *> &copied,
                 PcmQueue &queue, FlacCutReporter &reporter)
        : m_request(request), m_format(format), m_plan(plan), m_expected(plan.count()),
          m_copied(copied), m_queue(queue), m_reporter(reporter)
    {}

    void start(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    }

    void join()
    {
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    QList<FlacCutResult::Piece> pieces() const
    {
        QList<FlacCutResult::Piece> list;
        for (const auto &entry : m_pieces)
            list.append(entry.second);
        return list;
    }

private:
    void run()
    {
        while (const std::optional<qint64> piece = m_queue.takePiece())
            cut(*piece);
    }

    void record(qint64 number, const QString &path, const Failure &failure)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pieces[number] = FlacCutResult::Piece{number, path, failure};
        }
        if (!failure)
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceWritten(number, path); });
        else
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceFailed(number, failure.text); });
    }

    void cut(qint64 piece)
    {
        const qint64 number = piece + 1;
        const QString path = std::size_t(piece) < m_plan.paths.size()
                                 ? m_plan.paths[std::size_t(piece)]
                                 : m_request.piecePath(number);
        const Failure refusal = pieceRefusal(path, m_request.protectedPaths);
        m_reporter.tell([&](FlacCutObserver &o) { o.pieceStarted(number, m_expected); });

        FlacPieceFormat format = m_format;
        format.plannedSamples = m_plan.plan.length(piece, m_format.plannedSamples);
        if (format.plannedSamples == 0)
            format.plannedSamples = m_plan.plan.typicalLength(m_format.plannedSamples);
        QList<const FLAC__StreamMetadata *> blocks = m_copied;
        std::unique_ptr<FLAC__StreamMetadata, void (*)(FLAC__StreamMetadata *)> numbered(
            nullptr, FLAC__metadata_object_delete);
        if (retags())
            numbered.reset(numberBlocks(blocks, piece, path));
        FlacPieceWriter writer(path, format, blocks);

        Failure opened;
        // Checked again when the piece is given its name, which never replaces.
        if (refusal)
            opened = refusal;
        else if (retags() && !numbered)
            opened = Failure(FailureKind::Writing, QStringLiteral("out of memory"));
        else
            opened = writer.open();
        if (opened)
            record(number, path, opened);
        encode(piece, path, writer, bool(opened));
    }

    // Takes the piece's samples from the queue into `writer` until the piece
    // ends. A failed piece still takes them, so that the decoder goes on.
    void encode(qint64 piece, const QString &path, FlacPieceWriter &writer, bool failed)
    {
        const qint64 number = piece + 1;
        PcmChunk chunk;
        Md5Pair::Digest md5{};
        for (;;) {
            switch (m_queue.pop(piece, chunk, md5)) {
            case PcmQueue::Pop::Chunk: {
                const int32_t *planes[FLAC__MAX_CHANNELS] = {};
                for (unsigned c = 0; c < chunk.channels && c < FLAC__MAX_CHANNELS; ++c)
                    planes[c] = chunk.plane(c);
                if (!failed) {
                    if (const Failure written = writer.write(planes, chunk.length)) {
                        failed = true;
                        record(number, path, written);
                    }
                }
                m_reporter.addDone(chunk.length);
                m_queue.recycle(std::move(chunk));
                break;
            }
            case PcmQueue::Pop::End:
                if (!failed)
                    record(number, path, writer.commit(md5));
                return;
            case PcmQueue::Pop::Aborted:
                // Stopped, or the file failed while this piece was in progress.
                writer.discard();
                return;
            }
        }
    }

    // The pieces carry tags of their own: numbered, or the plan's.
    bool retags() const { return m_request.options.number || !m_plan.pieceTexts.empty(); }

    // Puts the piece's own tags (the plan's, else numbered ones) in place of
    // the input's; the new block is the caller's.
    FLAC__StreamMetadata *numberBlocks(QList<const FLAC__StreamMetadata *> &blocks, qint64 piece,
                                       const QString &path) const
    {
        const auto comment =
            std::find_if(blocks.begin(), blocks.end(), [](const FLAC__StreamMetadata *b) {
                return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
            });
        const FLAC__StreamMetadata *original = comment != blocks.end() ? *comment : nullptr;
        const std::size_t k = std::size_t(piece);
        FLAC__StreamMetadata *block =
            m_plan.hasOwnTags(k, m_request.options.number)
                ? taggedComment(original, m_plan.pieceTexts[k].title, m_plan.pieceTexts[k].tags)
                : numberedComment(original, piece + 1, m_expected,
                                  stripExtension(fileNamePart(path)));
        if (!block)
            return nullptr;
        if (comment != blocks.end())
            *comment = block;
        else
            blocks.prepend(block);
        return block;
    }

    const FlacCutRequest &m_request;
    const FlacPieceFormat m_format;
    const FlacCutPlan &m_plan;
    const qint64 m_expected;
    const QList<const FLAC__StreamMetadata *> m_copied;
    PcmQueue &m_queue;
    FlacCutReporter &m_reporter;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::map<qint64, FlacCutResult::Piece> m_pieces;
};

// One encoder thread per core, or as asked, and never more than pieces.
int workerCount(const FlacCutRequest &request, qint64 expectedPieces)
{
    int workers = request.workers > 0 ? request.workers : QThread::idealThreadCount();
    if (expectedPieces > 0)
        workers = int(std::min<qint64>(workers, expectedPieces));
    return std::max(workers, 1);
}

// The pieces are the input's format at the level asked.
FlacPieceFormat pieceFormat(const FlacStreamInfo &info, int compressionLevel,
                            quint64 plannedSamples)
{
    FlacPieceFormat format;
    format.sampleRate = info.sampleRate;
    format.channels = info.channels;
    format.bitsPerSample = info.bitsPerSample;
    format.compressionLevel = std::clamp(compressionLevel, 0, 8);
    format.plannedSamples = plannedSamples;
    return format;
}

// The file's part of the result once the decoder and the workers are done:
// stopped, failed, or whole with its audio checked against the header's MD5
// and length.
void tellEnd(FlacCutResult &result, const FlacInputDecoder::Decoding &decoding,
             FlacInputDecoder &decoder, const FlacStreamInfo &info, bool stopped)
{
    // A stop after the last frame still drops the pieces being encoded.
    if (stopped && decoding.end != FlacInputDecoder::End::Failed) {
        result.stopped = true;
        return;
    }
    switch (decoding.end) {
    case FlacInputDecoder::End::Stopped:
        result.stopped = true;
        break;
    case FlacInputDecoder::End::Failed:
        result.fileFailure = decoding.failure;
        break;
    case FlacInputDecoder::End::Complete: {
        const bool matches = decoder.finishAndCheckMd5();
        result.check = !info.md5Set ? FlacCutResult::Check::NotSet
                       : matches    ? FlacCutResult::Check::Verified
                                    : FlacCutResult::Check::Mismatch;
        // Audio that matches the MD5 is all the audio there is: a header that
        // claims more has a wrong length, the file is not cut short.
        FlacHeader header;
        header.info = info;
        const Failure shortfall = result.check == FlacCutResult::Check::Verified
                                      ? audioShortfall(header, result.samplesDecoded, true)
                                      : decoding.shortfall;
        result.fileFailure = shortfall;
        break;
    }
    }
}

} // namespace

FlacCutResult cutFlacByReencoding(const FlacCutRequest &request, const FlacCutPlan &planned,
                                  const FlacHeader &header, FlacCutObserver *observer,
                                  const std::atomic<bool> *stop)
{
    FlacCutResult result;
    result.info = planned.info;
    const FlacStreamInfo &info = header.info;
    const qint64 expected = planned.count();

    keepFreedMemoryForReuse();
    FlacCutReporter reporter(observer);
    const int workers = workerCount(request, expected);
    PcmQueue queue(pcmBudget(info, planned.plan.typicalLength(planned.samples), workers), stop);
    FlacInputDecoder decoder(header, planned.plan, queue, stop);
    if (const Failure opened = decoder.open(request.inputPath)) {
        result.fileFailure = opened;
        return result;
    }
    result.metadataDamage = decoder.metadataDamage();
    reporter.tell([&](FlacCutObserver &o) { o.cutStarted(info, expected); });

    PieceWorkers pieceWorkers(request, pieceFormat(info, request.compressionLevel, planned.samples),
                              planned, decoder.copiedBlocks(), queue, reporter);
    pieceWorkers.start(workers);
    const FlacInputDecoder::Decoding decoding = decoder.decodeAll();
    pieceWorkers.join();

    result.samplesDecoded = decoder.samplesDecoded();
    result.pieces = pieceWorkers.pieces();
    tellEnd(result, decoding, decoder, info, stop && stop->load());
    reporter.finalDone();
    return result;
}

} // namespace tessaline
