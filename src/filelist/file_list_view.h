#pragma once

#include <QTreeView>

namespace tessaline {

class BusyPointer;
class FileList;

// ListView1: the details view of the input list with its single column.
class FileListView : public QTreeView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    FileList *fileList() const { return m_list; }
    void setBusyPointer(BusyPointer *pointer) { m_pointer = pointer; }
    // The start-up set-up of the single column "FLAC File(s)".
    void setUpColumn();

private:
    FileList *m_list;
    BusyPointer *m_pointer = nullptr;
};

} // namespace tessaline
