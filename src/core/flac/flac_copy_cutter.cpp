/*
 * Cuts a FLAC file into pieces in one read. FlacCopyReader hands each decoded frame, with its
 * bytes and its sample planes, to CopyPieces, which asks the plan which piece each sample falls
 * in. A frame entirely inside one piece goes to the writer as a frame; a frame that crosses a
 * piece boundary goes as sample ranges. A piece's FlacCopyPiece is opened at its first sample and
 * committed when the next piece begins or the read ends. Every outcome is recorded and told to the
 * observer, and the result then gets the stop flag, the decoding error or the MD5 check.
 */
#include "core/flac/flac_copy_cutter.h"

#include "core/flac/flac_copy_piece.h"
#include "core/flac/flac_copy_reader.h"
#include "core/flac/flac_cut_reporter.h"
#include "core/flac/flac_header.h"
#include "core/flac/piece_tags.h"
#include "core/timing/split_timing.h"

#include <FLAC/metadata.h>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace tessaline {

namespace {

using BlockPointer = std::unique_ptr<FLAC__StreamMetadata, void (*)(FLAC__StreamMetadata *)>;

bool isProtected(const QString &path, const QSet<QString> &protectedPaths)
{
    // Checks three spellings against the set: the cleaned absolute path, the resolved folder with
    // the file name kept, and the fully canonical path. The second matches a file that does not
    // exist yet inside a linked folder; canonical paths are empty for missing files, hence the
    // isEmpty guards.
    const QFileInfo info(path);
    if (protectedPaths.contains(QDir::cleanPath(info.absoluteFilePath())))
        return true;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty() && protectedPaths.contains(folder + QLatin1Char('/') + info.fileName()))
        return true;
    const QString canonical = info.canonicalFilePath();
    return !canonical.isEmpty() && protectedPaths.contains(canonical);
}

bool pathExists(const QString &path)
{
    struct stat status;
    // lstat, unlike stat, succeeds on a dangling symbolic link, so such a link also counts as
    // existing and is not written.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The piece being filled, and the outcomes of those done.
class CopyPieces
{
public:
    CopyPieces(const FlacCutRequest &request, const FlacCutPlan &plan, const FlacCopyFormat &format,
               const QList<const FLAC__StreamMetadata *> &copied, FlacCutReporter &reporter)
        : m_request(request), m_plan(plan), m_expected(plan.count()), m_format(format),
          m_copied(copied), m_reporter(reporter)
    {}

    // Samples [from, from + count) of a frame starting at `first`.
    void take(const uint8_t *bytes, std::size_t size, quint64 first,
              const FLAC__int32 *const planes[], unsigned samples)
    {
        // Example: a frame with first = 1000 and 4096 samples, where piece 0 ends at 3000. First
        // 2000 samples go to piece 0 as addSamples(planes, 0, 2000). At 3000 the piece changes, so
        // end() commits piece 0, begin(1) opens piece 1, and the remaining 2096 samples go as
        // addSamples(planes, 2000, 2096).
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
                // The frame's bytes are offered only when all its samples fall in one piece;
                // otherwise only the range of samples is passed.
                const bool added = count == samples
                                       ? m_writer->addFrame(bytes, size, planes, samples)
                                       : m_writer->addSamples(planes, done, count);
                // fail() drops the writer, so the rest of this piece's samples are skipped but
                // still counted through.
                if (!added)
                    fail();
            }
            done += count;
        }
        // Progress counts every sample of the frame, written or not.
        m_reporter.addDone(samples);
    }

    // Commits the piece in progress (complete) or drops it.
    void end(bool complete = true)
    {
        // A no-op when no piece is open, so end() can run at each piece change and again after the
        // read.
        if (m_current < 0)
            return;
        // The writer is null when begin() refused the piece or a write failed. Its reason was
        // recorded then, so nothing more is recorded here.
        if (m_writer) {
            if (!complete)
                m_writer->discard();
            else if (m_writer->commit())
                record(QString());
            else
                record(m_writer->reason());
        }
        // The writer is reset before m_numbered, because the numbered comment it was given must
        // outlive it.
        m_writer.reset();
        m_numbered.reset();
        m_current = -1;
    }

    bool completeAt(quint64 decoded) const
    {
        // True once decoding has passed the current piece's last sample, so a decode failure after
        // that point still commits the piece.
        return m_current >= 0 && decoded >= m_plan.plan.pieceEnd(m_current);
    }

    QList<FlacCutResult::Piece> pieces() const { return m_pieces; }

private:
    void begin(qint64 piece)
    {
        m_current = piece;
        m_number = piece + 1;
        // Paths from the plan come first; beyond them, the request derives the path from the piece
        // number.
        m_path = std::size_t(piece) < m_plan.paths.size() ? m_plan.paths[std::size_t(piece)]
                                                          : m_request.piecePath(m_number);
        // Reported before the checks, so an observer hears of the start even for a piece that is
        // then refused.
        m_reporter.tell([&](FlacCutObserver &o) { o.pieceStarted(m_number, m_expected); });
        if (isProtected(m_path, m_request.protectedPaths)) {
            record(QStringLiteral("not written, it would replace the input file ") + m_path);
            return;
        }
        if (pathExists(m_path)) {
            record(QStringLiteral("%1 already exists in the output folder; it was not replaced")
                       .arg(QFileInfo(m_path).fileName()));
            return;
        }
        // A copy, so replacing the comment with a numbered one affects only this piece.
        QList<const FLAC__StreamMetadata *> blocks = m_copied;
        if (m_request.options.number && !numberBlocks(blocks)) {
            record(QStringLiteral("out of memory"));
            return;
        }
        FlacCopyFormat format = m_format;
        format.plannedSamples = m_plan.plan.length(piece, m_format.plannedSamples);
        // When the plan gives this piece a length of zero, the plan's typical length is used
        // instead.
        if (format.plannedSamples == 0)
            format.plannedSamples = m_plan.plan.typicalLength(m_format.plannedSamples);
        m_writer = std::make_unique<FlacCopyPiece>(m_path, format, blocks);
        if (!m_writer->open())
            fail();
    }

    // Needs a writer to read the reason from; both callers call this only while m_writer is set.
    void fail()
    {
        record(m_writer->reason());
        m_writer.reset();
    }

    void record(const QString &reason)
    {
        m_pieces.append(FlacCutResult::Piece{m_number, m_path, reason});
        if (reason.isEmpty())
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceWritten(m_number, m_path); });
        else
            m_reporter.tell([&](FlacCutObserver &o) { o.pieceFailed(m_number, reason); });
    }

    // Swaps the input's Vorbis comment for a numbered one, or prepends a numbered one when there
    // is none. m_numbered owns it until end(); a null result counts as out of memory.
    bool numberBlocks(QList<const FLAC__StreamMetadata *> &blocks)
    {
        const auto comment =
            std::find_if(blocks.begin(), blocks.end(), [](const FLAC__StreamMetadata *b) {
                return b->type == FLAC__METADATA_TYPE_VORBIS_COMMENT;
            });
        m_numbered.reset(numberedComment(comment != blocks.end() ? *comment : nullptr, m_number,
                                         m_expected, stripExtension(fileNamePart(m_path))));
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
    // The metadata blocks read from the input; each piece starts from a copy of this list.
    const QList<const FLAC__StreamMetadata *> m_copied;
    FlacCutReporter &m_reporter;
    qint64 m_current = -1;
    qint64 m_number = 0;
    QString m_path;
    std::unique_ptr<FlacCopyPiece> m_writer;
    // Released with libFLAC's own delete, matching the metadata object that numberedComment()
    // returns.
    BlockPointer m_numbered{nullptr, FLAC__metadata_object_delete};
    QList<FlacCutResult::Piece> m_pieces;
};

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
    if (!reader.open(request.inputPath)) {
        result.fileError = reader.error();
        return result;
    }
    reporter.tell([&](FlacCutObserver &o) { o.cutStarted(info, planned.count()); });

    FlacCopyFormat format;
    format.sampleRate = info.sampleRate;
    format.channels = info.channels;
    format.bitsPerSample = info.bitsPerSample;
    // Kept to 16..65535, the range FLAC allows for a block size. A reported maximum of 0 falls
    // back to 4096.
    format.blockSize = std::clamp(reader.maxBlockSize(), 16u, 65535u);
    if (reader.maxBlockSize() == 0)
        format.blockSize = 4096;
    format.plannedSamples = planned.samples;
    format.computeMd5 = request.computeMd5;

    // CopyPieces keeps references to request, planned and reporter, which all outlive it here.
    CopyPieces pieces(request, planned, format, reader.copiedBlocks(), reporter);
    const FlacCopyReader::End end =
        reader.readAll([&](const uint8_t *bytes, std::size_t size, quint64 first,
                           const FLAC__int32 *const planes[],
                           unsigned samples) { pieces.take(bytes, size, first, planes, samples); });
    const quint64 decoded = reader.samplesDecoded();
    // A stop drops the piece in progress; a failure keeps it if all its samples were in.
    const bool stopped = end == FlacCopyReader::End::Stopped || (stop && stop->load());
    // A stopped read drops the open piece. A failed read keeps it only if decoding reached its
    // end; a complete read commits it.
    pieces.end(!stopped && (end == FlacCopyReader::End::Complete || pieces.completeAt(decoded)));
    result.samplesDecoded = decoded;
    result.pieces = pieces.pieces();
    switch (end) {
    case FlacCopyReader::End::Stopped:
        result.stopped = true;
        break;
    case FlacCopyReader::End::Failed:
        // The piece number is taken from the sample reached, and the time is whole seconds at the
        // stream's sample rate.
        result.fileError =
            QStringLiteral("decoding failed in piece %1 at %2: %3")
                .arg(planned.plan.pieceAt(decoded) + 1)
                .arg(formatSeconds(qint64(decoded / info.sampleRate)), reader.error());
        break;
    case FlacCopyReader::End::Complete:
        // A stop raised at the very end skips the MD5 check.
        if (stop && stop->load()) {
            result.stopped = true;
            break;
        }
        {
            // The comparison is only reported when the header carries an MD5; otherwise the check
            // is NotSet.
            const bool matches = reader.finishAndCheckMd5();
            result.check = !info.md5Set ? FlacCutResult::Check::NotSet
                           : matches    ? FlacCutResult::Check::Verified
                                        : FlacCutResult::Check::Mismatch;
        }
        // Even a complete read stores reader.shortfall() as the file error.
        result.fileError = reader.shortfall();
        break;
    }
    // Runs on every path after a successful open, including stops and failures.
    reporter.finalDone();
    return result;
}

} // namespace tessaline
