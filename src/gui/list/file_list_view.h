#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QTreeView>

namespace tessaline {

class FileList;
class MessageSink;
struct CommandContext;

// The window's file list: the details view of the input list with its single column. Its
// own events: double-click and Delete remove the selected row, a held button
// drags a row's path up and down, and files and folders dropped from a file
// manager become rows.
class FileListView : public QTreeView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    FileList *fileList() const { return m_list; }
    // The window's context: its busy pointer, messages and services.
    void setCommandContext(CommandContext *context) { m_context = context; }
    // The start-up set-up of the single column "FLAC File(s)".
    void setUpColumn();

    // FileList.RemoveSelected, behind the busy and empty-list tests of
    // double-click and Delete.
    void removeSelectedRow();
    // The row that carries the dragged path; invalid when none or when its row
    // was removed.
    QPersistentModelIndex dragItem() const { return m_dragItem; }
    bool isDragActive() const { return m_dragActive; }
    // A drop is being taken (its folders scanned): for the window, a command
    // under way.
    bool isTakingDrop() const { return m_dropsUnderWay > 0; }
    // The image shown on the list from a row press on; "drag.ico" beside the
    // program unless set.
    void setDragPointerFile(const QString &file) { m_dragPointerFile = file; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isBusy() const;
    MessageSink &messages() const;
    bool takeDrop(QDropEvent *event);
    void takeRowForDragging(const QModelIndex &row);
    void dragOver(const QPoint &position);
    void scrollNearEdge(int row, int y);

    FileList *m_list;
    CommandContext *m_context = nullptr;
    bool m_dragActive = false;
    QPersistentModelIndex m_dragItem;
    QString m_dragPointerFile;
    int m_dropsUnderWay = 0;
};

} // namespace tessaline
