#pragma once

#include "engine/input_list.h"

#include <QAbstractListModel>
#include <QStringList>

namespace tessaline {

// The rows of the input list: one full path per row, in the user's order,
// duplicates allowed, never sorted, not saved.
class FileList : public QAbstractListModel, public InputList
{
    Q_OBJECT
public:
    explicit FileList(QObject *parent = nullptr);

    void add(const QString &path);
    bool contains(const QString &path) const;
    int count() const override;
    QString pathAt(int index) const override; // 1-based
    void removeRow0(int row);                 // 0-based row
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_paths;
};

} // namespace tessaline
