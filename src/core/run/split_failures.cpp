// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/split_failures.h"

#include "core/files/display_text.h"
#include "core/timing/split_timing.h"

#include <QSet>

namespace tessaline {

namespace {

constexpr int NamedFailures = 5;

QString counted(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

} // namespace

void SplitFailures::add(Entry entry)
{
    m_entries.append(entry);
    if (m_listener)
        m_listener(entry.file, entry.piece, entry.reason);
}

void SplitFailures::addFile(const QString &file, const QString &reason)
{
    add({file, 0, reason, false, {}});
}

void SplitFailures::addDamaged(const QString &file, const QString &reason)
{
    add({file, 0, reason, true, {}});
}

void SplitFailures::addPiece(const QString &file, qint64 piece, const QString &reason,
                             const QString &pieceName)
{
    add({file, piece, reason, false, pieceName});
}

int SplitFailures::piecesFailed() const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += entry.piece > 0 ? 1 : 0;
    return n;
}

int SplitFailures::filesSkipped() const
{
    return int(m_entries.size()) - piecesFailed() - filesDamaged();
}

int SplitFailures::filesDamaged() const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += entry.damaged ? 1 : 0;
    return n;
}

int SplitFailures::filesFailed() const
{
    // A file listed twice and skipped twice counts twice; its pieces count once.
    QSet<QString> withPieces;
    int skipped = 0;
    for (const Entry &entry : m_entries) {
        if (entry.piece > 0)
            withPieces.insert(entry.file);
        else
            ++skipped;
    }
    return skipped + int(withPieces.size());
}

QString SplitFailures::summary(int fileCount, Names names) const
{
    const auto shown = [names](const QString &name) {
        return names == Names::Real ? name : oneLine(name);
    };
    QString text;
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
    for (qsizetype i = 0; i < m_entries.size() && i < NamedFailures; ++i) {
        const Entry &entry = m_entries.at(i);
        // A name may hold a line break or a terminal command: each failure
        // stays one line of plain text.
        text += u'\n' + shown(entry.file);
        if (entry.piece > 0)
            text += QStringLiteral(", piece ") + QString::number(entry.piece) +
                    QStringLiteral(" (") +
                    shown(entry.pieceName.isEmpty()
                              ? fileNamePart(defaultPieceName(entry.file, entry.piece))
                              : entry.pieceName) +
                    u')';
        text += QStringLiteral(": ") + shown(entry.reason);
    }
    if (m_entries.size() > NamedFailures)
        text += QStringLiteral("\n… and ") +
                counted(m_entries.size() - NamedFailures, "more failure", "more failures") + u'.';
    return text;
}

} // namespace tessaline
