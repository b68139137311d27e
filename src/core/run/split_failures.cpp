// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/split_failures.h"

#include "core/files/display_text.h"
#include "core/timing/split_timing.h"

#include <algorithm>

namespace tessaline {

namespace {

// summary names at most this many failure lines and counts the rest as "… and N more failures."
constexpr int NamedFailures = 5;

// Unlike the planner's helper, the number always leads. Example: counted(3, "file", "files") gives
// "3 files".
QString counted(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

} // namespace

// Never below written plus missing, so an unset planned count still counts what happened. Example:
// planned 0, 3 written and 2 failed pieces give 5.
qint64 SplitFailures::FileRecord::plannedPieces() const
{
    // A file that gave no piece planned none that counts.
    if (state() == SplitFileOutcome::State::Skipped)
        return 0;
    return std::max(planned, written + missing());
}

// Skipped or stopped files report none. Otherwise the larger of the recorded failures and the
// planned shortfall counts, so pieces never made after damage count too. Example: planned 10,
// written 6 and one failure give 4.
qint64 SplitFailures::FileRecord::missing() const
{
    if (!skipped.isEmpty() || stopped)
        return 0;
    return std::max<qint64>(pieces.size(), planned - written);
}

// The order decides: stopping outranks everything, and a skip after some pieces were written is
// Incomplete. Damage alone gives Damaged only when nothing is missing.
SplitFileOutcome::State SplitFailures::FileRecord::state() const
{
    using State = SplitFileOutcome::State;
    if (stopped)
        return State::Stopped;
    if (!skipped.isEmpty())
        return written > 0 ? State::Incomplete : State::Skipped;
    if (missing() > 0)
        return State::Incomplete;
    return damage.isEmpty() ? State::Whole : State::Damaged;
}

// The add methods write to the last begun file. `file` is used only to begin one when none has
// begun yet.
SplitFailures::FileRecord &SplitFailures::current(const QString &file)
{
    if (m_files.isEmpty())
        beginFile(file);
    return m_files.last();
}

// Appends even for a name already listed, so outcomes() has one entry per call.
void SplitFailures::beginFile(const QString &file)
{
    FileRecord record;
    record.file = file;
    m_files.append(record);
}

// Before any beginFile there is no record, and the count is dropped.
void SplitFailures::setPlanned(qint64 count)
{
    if (!m_files.isEmpty())
        m_files.last().planned = count;
}

void SplitFailures::addWritten()
{
    if (!m_files.isEmpty())
        ++m_files.last().written;
}

// The first reason is kept, so a later skip of the same file does not replace it. The listener
// still hears every call, with piece 0.
void SplitFailures::addFile(const QString &file, const QString &reason)
{
    FileRecord &record = current(file);
    record.file = file;
    if (record.skipped.isEmpty())
        record.skipped = reason;
    if (m_listener)
        m_listener(file, 0, reason);
}

// The listener is told each time, though only the first reason is kept.
void SplitFailures::addDamaged(const QString &file, const QString &reason)
{
    FileRecord &record = current(file);
    // One damaged file says its damage once, however many ways it shows.
    if (record.damage.isEmpty())
        record.damage << reason;
    if (m_listener)
        m_listener(file, 0, reason);
}

// Distinct reasons are appended after the audio's damage, and a repeated reason is dropped.
void SplitFailures::addMetadataDamage(const QString &file, const QString &reason)
{
    FileRecord &record = current(file);
    if (!record.damage.contains(reason))
        record.damage << reason;
    if (m_listener)
        m_listener(file, 0, reason);
}

// Every call adds an entry, even for a piece already recorded.
void SplitFailures::addPiece(const QString &file, qint64 piece, const QString &reason,
                             const QString &pieceName)
{
    current(file).pieces.append({piece, reason, pieceName});
    if (m_listener)
        m_listener(file, piece, reason);
}

// A stopped file is Stopped, and missing() then gives 0.
void SplitFailures::stopHere()
{
    if (!m_files.isEmpty())
        m_files.last().stopped = true;
}

// True with no files at all. Stopped counts as no failure, while Damaged, Incomplete and Skipped
// count as failures.
bool SplitFailures::isEmpty() const
{
    return std::all_of(m_files.cbegin(), m_files.cend(), [](const FileRecord &record) {
        const auto state = record.state();
        return state == SplitFileOutcome::State::Whole || state == SplitFileOutcome::State::Stopped;
    });
}

// Summed as qint64 and narrowed to int only at the end.
int SplitFailures::piecesPlanned() const
{
    qint64 n = 0;
    for (const FileRecord &record : m_files)
        n += record.plannedPieces();
    return int(n);
}

int SplitFailures::piecesWritten() const
{
    qint64 n = 0;
    for (const FileRecord &record : m_files)
        n += record.written;
    return int(n);
}

int SplitFailures::piecesFailed() const
{
    qint64 n = 0;
    for (const FileRecord &record : m_files)
        n += record.missing();
    return int(n);
}

int SplitFailures::filesSkipped() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const FileRecord &record) {
        return record.state() == SplitFileOutcome::State::Skipped;
    }));
}

// Any damage counts, whatever the file's state, so an Incomplete file with damage is counted here
// as well.
int SplitFailures::filesDamaged() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(),
                             [](const FileRecord &record) { return !record.damage.isEmpty(); }));
}

// Damaged and Stopped files are not counted, since their planned pieces were all written or the
// user ended them.
int SplitFailures::filesFailed() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const FileRecord &record) {
        const auto state = record.state();
        return state == SplitFileOutcome::State::Skipped ||
               state == SplitFileOutcome::State::Incomplete;
    }));
}

SplitFileOutcome SplitFailures::FileRecord::outcome() const
{
    SplitFileOutcome outcome;
    outcome.input = file;
    outcome.state = state();
    outcome.written = written;
    outcome.failed = missing();
    outcome.planned = plannedPieces();
    // The reason is chosen in order: the skip, then the first damage, then the first failed piece.
    if (!skipped.isEmpty())
        outcome.reason = skipped;
    else if (!damage.isEmpty())
        outcome.reason = damage.constFirst();
    else if (!pieces.isEmpty())
        outcome.reason = pieces.constFirst().reason;
    return outcome;
}

QList<SplitFileOutcome> SplitFailures::outcomes() const
{
    QList<SplitFileOutcome> list;
    for (const FileRecord &record : m_files)
        list << record.outcome();
    return list;
}

SplitFileOutcome SplitFailures::lastOutcome() const
{
    // constLast needs a record, hence the hasFile() precondition.
    return m_files.constLast().outcome();
}

QString SplitFailures::summary(int fileCount, Names names) const
{
    const auto shown = [names](const QString &name) {
        return names == Names::Real ? name : oneLine(name);
    };
    QString text;
    // With no failed piece and no skipped file, only damage is left for isEmpty() to report, so
    // the first line speaks of it.
    if (piecesFailed() == 0 && filesSkipped() == 0)
        text = QStringLiteral("Every piece was written, but ") +
               counted(filesDamaged(), "file", "files") +
               QStringLiteral(" did not decode cleanly: the pieces hold what the file decodes "
                              "to.\n");
    else
        text = QStringLiteral("Not every piece was written: ") +
               counted(piecesFailed(), "piece", "pieces") + QStringLiteral(" failed, ") +
               counted(filesSkipped(), "file was", "files were") + QStringLiteral(" skipped") +
               (filesDamaged() > 0
                    ? QStringLiteral(", ") + counted(filesDamaged(), "file is", "files are") +
                          QStringLiteral(" damaged")
                    : QString()) +
               QStringLiteral("; ") + QString::number(filesFailed()) + QStringLiteral(" of ") +
               counted(fileCount, "file", "files") + QStringLiteral(" not split completely.\n");
    // A name may hold a line break or a terminal command: each line stays
    // one line of plain text.
    QStringList lines;
    // Whole and Stopped files give no line. Each failed piece gives a line, then either a skip
    // line or a count line for the file.
    for (const FileRecord &record : m_files) {
        const auto state = record.state();
        if (state == SplitFileOutcome::State::Whole || state == SplitFileOutcome::State::Stopped)
            continue;
        for (const PieceFailure &failure : record.pieces)
            lines << shown(record.file) + QStringLiteral(", piece ") +
                         QString::number(failure.piece) + QStringLiteral(" (") +
                         shown(failure.pieceName.isEmpty()
                                   ? fileNamePart(defaultPieceName(record.file, failure.piece))
                                   : failure.pieceName) +
                         QStringLiteral("): ") + shown(failure.reason);
        if (state == SplitFileOutcome::State::Skipped) {
            lines << shown(record.file) + QStringLiteral(": ") + shown(record.skipped);
            continue;
        }
        // Example: "a.flac: 6 of 10 pieces written; <damage>". An Incomplete file skipped after
        // writing some pieces also appends its skip reason here.
        const qint64 planned = record.plannedPieces();
        QString line = shown(record.file) + QStringLiteral(": ") + QString::number(record.written) +
                       QStringLiteral(" of ") + counted(planned, "piece", "pieces") +
                       QStringLiteral(" written");
        for (const QString &reason : record.damage + QStringList{record.skipped})
            if (!reason.isEmpty())
                line += QStringLiteral("; ") + shown(reason);
        lines << line;
    }
    // With 8 lines, 5 are shown and then "… and 3 more failures."
    for (qsizetype i = 0; i < lines.size() && i < NamedFailures; ++i)
        text += u'\n' + lines.at(i);
    if (lines.size() > NamedFailures)
        text += QStringLiteral("\n… and ") +
                counted(lines.size() - NamedFailures, "more failure", "more failures") + u'.';
    return text;
}

} // namespace tessaline
