// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QList>
#include <QString>
#include <functional>

namespace tessaline {

// How one file of a run ended, as the closing message and --json tell it.
struct SplitFileOutcome
{
    enum class State {
        Whole,      // every piece its audio holds was written
        Damaged,    // every piece written, but the file did not decode cleanly
        Incomplete, // some pieces were not written
        Skipped,    // no piece was made (refused, unreadable)
        Stopped,    // the user stopped the run in this file
    };
    QString input;
    State state = State::Whole;
    qint64 planned = 0; // pieces the audio holds (0: not known)
    qint64 written = 0;
    qint64 failed = 0; // pieces not written: failed, or never made after damage
    QString reason;    // why it is not Whole (the first reason)
};

// What happened to each file of one split run: the pieces planned and
// written, pieces whose writing failed, files that were skipped or did not
// decode cleanly. The closing message is built from it, so that a failure is
// never reported as "Done." and no count claims more than was written.
class SplitFailures
{
public:
    // Told of each failure as it is added (`piece` 0: the whole file).
    using Listener = std::function<void(const QString &file, qint64 piece, const QString &reason)>;
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // A new file of the run; what follows is said of it. Each call is one
    // file, even when a file is listed twice.
    void beginFile(const QString &file);
    // How many pieces the file's audio holds, as far as it is known.
    void setPlanned(qint64 count);
    void addWritten();
    // The file gave no piece at all (refused, unreadable).
    void addFile(const QString &file, const QString &reason);
    // `pieceName` when the piece is not named defaultPieceName(file, piece) (a file
    // without an extension).
    void addPiece(const QString &file, qint64 piece, const QString &reason,
                  const QString &pieceName = QString());
    // A file that was split but did not decode cleanly to its end (a damaged
    // frame, a length or checksum in its header that its audio does not have).
    void addDamaged(const QString &file, const QString &reason);
    // Damage besides the audio's (a damaged tag block), said after it.
    void addMetadataDamage(const QString &file, const QString &reason);
    // The run was stopped in the current file.
    void stopHere();

    bool isEmpty() const; // nothing failed
    int piecesPlanned() const;
    int piecesWritten() const;
    int piecesFailed() const;
    int filesSkipped() const;
    int filesDamaged() const;
    int filesFailed() const; // not split completely: skipped or with pieces not written
    QList<SplitFileOutcome> outcomes() const;
    bool hasFile() const { return !m_files.isEmpty(); }
    SplitFileOutcome lastOutcome() const; // of the current file; needs hasFile()
    // How many pieces and files failed, then the first few by file, piece and
    // reason. Names as shown (each failure one line of plain text, see
    // oneLine()) or as they are, for output that escapes them itself (JSON).
    enum class Names { Shown, Real };
    QString summary(int fileCount, Names names = Names::Shown) const;

private:
    struct PieceFailure
    {
        qint64 piece = 0;
        QString reason;
        QString pieceName;
    };
    struct FileRecord
    {
        QString file;
        qint64 planned = 0;
        qint64 written = 0;
        QList<PieceFailure> pieces;
        QString skipped; // non-empty: no piece was made, for this reason
        QStringList damage;
        bool stopped = false;
        qint64 missing() const;
        qint64 plannedPieces() const;
        SplitFileOutcome::State state() const;
        SplitFileOutcome outcome() const;
    };
    FileRecord &current(const QString &file);
    QList<FileRecord> m_files;
    Listener m_listener;
};

} // namespace tessaline
