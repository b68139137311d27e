// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeView>
#include <QUrl>

class QAction;

namespace tessaline {

struct CommandContext;

// The window's file list: the details view of the input list, with the
// columns of each file's plan after the file's own. It
// shows the rows of a model that its owner sets, one path per row, and asks
// for changes through its signals: double-click and Delete ask to remove the
// selected row, a held button drags a row's path up and down, and files and
// folders dropped from a file manager are handed on.
class FileListView : public QTreeView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    // The window's context: its busy pointer and the window whose pointer the
    // list resets.
    void setCommandContext(CommandContext *context) { m_context = context; }
    // The start-up set-up of the columns: "FLAC File(s)" taking the room the
    // plan's columns after it leave, never narrower than `setMinimumFirstColumn`.
    void setUpColumn();
    void setMinimumFirstColumn(int width);

    // The removal of double-click and Delete: asks to remove the selected row
    // unless the window is busy or the list empty. Delete selects the row that
    // takes its place; a double-click leaves no row selected.
    enum class AfterRemoval { SelectNext, SelectNone };
    void removeSelectedRow(AfterRemoval after = AfterRemoval::SelectNone);
    // Asks to preview the selected row's cuts; nothing when no row is selected.
    void previewSelectedRow();
    // The selected row's path; "" when no row is selected.
    QString selectedPath() const;
    int selectedRow() const; // -1: none
    // "Preview Cuts" (Ctrl+P): the list's right-click entry, which the window's
    // Split menu shows too, so that one action owns the key.
    QAction *previewAction() const { return m_previewAction; }
    // The row that carries the dragged path; invalid when none or when its row
    // was removed.
    QPersistentModelIndex dragItem() const { return m_dragItem; }
    bool isDragActive() const { return m_dragActive; }
    // The image shown on the list from a row press on; "drag.ico" beside the
    // program unless set.
    void setDragPointerFile(const QString &file) { m_dragPointerFile = file; }

Q_SIGNALS:
    // The user asks to remove the row `row` (0-based).
    void rowRemovalRequested(int row);
    // The dragged path of row `from` meets row `to`: the two rows exchange
    // their texts, the rows themselves staying put. The view moves its
    // selection along once the signal has returned.
    void rowTextsSwapRequested(int from, int to);
    // Local files and folders were dropped on the list, in the order given.
    void filesDropped(const QList<QUrl> &urls);
    // Preview Cuts for the file of row `row` (its menu entry, Space or Ctrl+P).
    void previewRequested(const QString &path);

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
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isBusy() const;
    void updateFirstColumn();
    int rowTotal() const;
    QString rowText(int row) const;
    bool takeDrop(QDropEvent *event);
    void takeRowForDragging(const QModelIndex &row);
    void dragOver(const QPoint &position);
    void scrollNearEdge(int row, int y);

    CommandContext *m_context = nullptr;
    bool m_dragActive = false;
    QPersistentModelIndex m_dragItem;
    QString m_dragPointerFile;
    QAction *m_previewAction = nullptr;
    int m_minimumFirstColumn = 0;
};

} // namespace tessaline
