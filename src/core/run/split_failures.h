// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace tessaline {

// What went wrong in one split run: pieces whose tool run failed and files that
// were skipped. The closing message is built from it, so that a failure is
// never reported as "Done.".
class SplitFailures
{
public:
    void addFile(const QString &file, const QString &reason);
    // `pieceName` when the piece is not named defaultPieceName(file, piece) (a file
    // without an extension).
    void addPiece(const QString &file, qint64 piece, const QString &reason,
                  const QString &pieceName = QString());
    // A file that was split but did not decode cleanly to its end (a damaged
    // frame, a length or checksum in its header that its audio does not have).
    void addDamaged(const QString &file, const QString &reason);

    bool isEmpty() const { return m_entries.isEmpty(); }
    int piecesFailed() const;
    int filesSkipped() const;
    int filesDamaged() const;
    int filesFailed() const; // skipped or with a failed piece
    // How many pieces and files failed, then the first few by file, piece and reason.
    QString summary(int fileCount) const;

private:
    struct Entry
    {
        QString file;
        qint64 piece = 0; // 0: the whole file was skipped (or is damaged)
        QString reason;
        bool damaged = false;
        QString pieceName;
    };
    QList<Entry> m_entries;
};

} // namespace tessaline
