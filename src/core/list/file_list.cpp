// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"

#include "core/cue/cue_source.h"
#include "core/timing/cut_times.h"

#include <QDir>
#include <QFileInfo>

namespace tessaline {

FileList::FileList(QObject *parent) : QAbstractListModel(parent) {}

void FileList::add(const QString &path)
{
    addPaths(QStringList{path});
}

void FileList::addPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const int first = int(m_paths.size());
    beginInsertRows({}, first, first + int(paths.size()) - 1);
    m_paths.append(paths);
    endInsertRows();
}

bool FileList::contains(const QString &path) const
{
    return m_paths.contains(path);
}

int FileList::count() const
{
    return int(m_paths.size());
}

QString FileList::pathAt(int index) const
{
    return m_paths.value(index - 1);
}

void FileList::setCutTimes(const QString &path, const std::vector<qint64> &times)
{
    if (times.empty())
        m_cutTimes.remove(path);
    else
        m_cutTimes.insert(path, times);
    for (int row = 0; row < m_paths.size(); ++row)
        if (m_paths.at(row) == path)
            Q_EMIT dataChanged(index(row), index(row), {Qt::ToolTipRole});
}

std::vector<qint64> FileList::cutTimes(const QString &path) const
{
    return m_cutTimes.value(path);
}

std::vector<qint64> FileList::cutTimesAt(int index) const
{
    return cutTimes(pathAt(index));
}

void FileList::removeAt(int row)
{
    if (row < 0 || row >= m_paths.size())
        return;
    beginRemoveRows({}, row, row);
    m_paths.removeAt(row);
    endRemoveRows();
}

void FileList::swapTexts(int rowA, int rowB)
{
    if (rowA < 0 || rowB < 0 || rowA >= m_paths.size() || rowB >= m_paths.size())
        return;
    m_paths.swapItemsAt(rowA, rowB);
    Q_EMIT dataChanged(index(rowA), index(rowA), {Qt::DisplayRole});
    Q_EMIT dataChanged(index(rowB), index(rowB), {Qt::DisplayRole});
}

void FileList::clear()
{
    if (m_paths.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_paths.size()) - 1);
    m_paths.clear();
    m_cutTimes.clear();
    m_cueMarks.clear();
    endRemoveRows();
}

int FileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_paths.at(index.row());
    // The marks of a file cut at times of its own, and of one with a cue sheet.
    if (role == Qt::ToolTipRole) {
        QStringList lines;
        const std::vector<qint64> times = m_cutTimes.value(m_paths.at(index.row()));
        if (!times.empty()) {
            QStringList texts;
            for (const qint64 ns : times)
                texts << cutTimeText(ns);
            lines << QStringLiteral("Cut at these times: ") + texts.join(QStringLiteral(", "));
        }
        if (const QString cue = m_cueMarks.mark(m_paths.at(index.row())); !cue.isEmpty())
            lines << cue;
        if (lines.isEmpty())
            return {};
        return lines.join(u'\n');
    }
    return {};
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("FLAC File(s)");
    return {};
}

void FileList::setCueCharset(const QString &charset)
{
    m_cueMarks.setCharset(charset);
}

QString FileList::cueSheetMark(const QString &path)
{
    return cueSheetMark(findCueSheet(path, QString(), QString()));
}

QString FileList::cueSheetMark(const FoundCueSheet &cue)
{
    if (!cue.found)
        return QString();
    if (cue.failure)
        return QStringLiteral("Not cut at its tracks: ") + failureClause(cue.failure);
    const QString where = cue.origin.startsWith(u'/')
                              ? QStringLiteral("Cue sheet ") + QFileInfo(cue.origin).fileName()
                              : QStringLiteral("Cue sheet in ") + cue.origin;
    int tracks = 0;
    for (const CueTrack &track : cue.sheet.tracks) {
        const CueIndex *start = track.index(1);
        tracks += track.isAudio() && start && (cue.file < 0 || start->file == cue.file) ? 1 : 0;
    }
    return where +
           (tracks == 1 ? QStringLiteral(": 1 track") : QStringLiteral(": %1 tracks").arg(tracks));
}

} // namespace tessaline
