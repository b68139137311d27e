/*
 * Holds the input paths in one list, shown to views as a one-column Qt model and handed to the
 * split run through count and the 1-based pathAt. Each change is wrapped in the model's begin and
 * end notifications so attached views stay in step.
 */
#include "filelist/file_list.h"

namespace tessaline {

FileList::FileList(QObject *parent) : QAbstractListModel(parent) {}

void FileList::add(const QString &path)
{
    const int row = int(m_paths.size());
    beginInsertRows({}, row, row);
    m_paths.append(path);
    endInsertRows();
}

bool FileList::contains(const QString &path) const { return m_paths.contains(path); }

int FileList::count() const { return int(m_paths.size()); }

// Index 1 reads the first path; 0 or an index past the end gives an empty string through value().
QString FileList::pathAt(int index) const { return m_paths.value(index - 1); }

void FileList::removeRow0(int row)
{
    // Out-of-range rows are ignored and views are not notified.
    if (row < 0 || row >= m_paths.size())
        return;
    beginRemoveRows({}, row, row);
    m_paths.removeAt(row);
    endRemoveRows();
}

void FileList::clear()
{
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

int FileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_paths.at(index.row());
    return {};
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("FLAC File(s)");
    return {};
}

} // namespace tessaline
