// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace tessaline {

// What went wrong in one split run: pieces whose tool run failed and files that
// were skipped. The closing message is built from it, so that a failure is
// never reported as "Done.".
class SplitFailures
{
public:
    // Told of each failure as it is added (`piece` 0: the whole file).
    using Listener = std::function<void(const QString &file, qint64 piece, const QString &reason)>;
    void setListener(Listener listener) { m_listener = std::move(listener); }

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
    // How many pieces and files failed, then the first few by file, piece and
    // reason. Names as shown (each failure one line of plain text, see
    // oneLine()) or as they are, for output that escapes them itself (JSON).
    enum class Names { Shown, Real };
    QString summary(int fileCount, Names names = Names::Shown) const;

private:
    struct Entry
    {
        QString file;
        qint64 piece = 0; // 0: the whole file was skipped (or is damaged)
        QString reason;
        bool damaged = false;
        QString pieceName;
    };
    void add(Entry entry);

    QList<Entry> m_entries;
    Listener m_listener;
};

} // namespace tessaline
