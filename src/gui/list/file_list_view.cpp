// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/file_list_view.h"

#include "core/list/drop_rows.h"
#include "core/services/busy_pointer.h"
#include "core/settings/data_paths.h"
#include "gui/services/command_context.h"

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace tessaline {

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int ColumnWidthTwips = 7000;

} // namespace

FileListView::FileListView(QWidget *parent)
    : QTreeView(parent), m_dragPointerFile(dataPath(QStringLiteral("drag.ico")))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The right-click menu is the list's actions; the window adds its own.
    m_previewAction = new QAction(tr("Preview Cuts"), this);
    m_previewAction->setObjectName(QStringLiteral("PreviewCuts"));
    m_previewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_previewAction, &QAction::triggered, this, &FileListView::previewSelectedRow);
    addAction(m_previewAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row dragging scrolls by itself, by the pointer's place in the list.
    setAutoScroll(false);
    // A long path loses its middle, so that the file's name stays in view.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setSectionsMovable(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setAccessibleName(QStringLiteral("Files to split"));
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));
}

void FileListView::setUpColumn()
{
    // The file's column takes the room the plan's columns leave; a list too
    // narrow for all of them scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(24);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setMinimumFirstColumn(ColumnWidthTwips / TwipsPerPixel / 3);
    // Each of the plan's columns as wide as its longest usual text.
    const QFontMetrics metrics(font());
    const QStringList widest{QString(), QStringLiteral("00:00:00"), QStringLiteral("Pieces"),
                             QStringLiteral("12 cuts set by hand"),
                             QStringLiteral("12 of 12 written")};
    for (int column = 1; column < widest.size() && column < header()->count(); ++column)
        header()->resizeSection(column, metrics.horizontalAdvance(widest.at(column)) + 16);
}

void FileListView::setMinimumFirstColumn(int width)
{
    m_minimumFirstColumn = width;
    updateFirstColumn();
}

// A stretched section never shrinks below the header's minimum, which is one
// for every column: the file's column keeps its own by sizing itself.
void FileListView::updateFirstColumn()
{
    if (!model() || header()->count() < 1)
        return;
    int others = 0;
    for (int column = 1; column < header()->count(); ++column)
        others += header()->sectionSize(column);
    const bool room = viewport()->width() - others >= m_minimumFirstColumn;
    header()->setSectionResizeMode(0, room ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!room)
        header()->resizeSection(0, m_minimumFirstColumn);
}

void FileListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    updateFirstColumn();
}

// The list in focus is framed, whatever the style draws, so that the
// keyboard's place is seen also when no row is current.
void FileListView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

bool FileListView::isBusy() const
{
    return m_context && m_context->pointer && m_context->pointer->isBusy();
}

int FileListView::rowTotal() const
{
    return model() ? model()->rowCount() : 0;
}

QString FileListView::rowText(int row) const
{
    return model() ? model()->index(row, 0).data().toString() : QString();
}

void FileListView::removeSelectedRow(AfterRemoval after)
{
    if (isBusy() || rowTotal() == 0 || !selectionModel())
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    Q_EMIT rowRemovalRequested(row);
    // A double-click removes one row only; Delete moves on to the next row
    // (the last when the removed one was last), so that it can be pressed again.
    if (after == AfterRemoval::SelectNone || rowTotal() == 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex next = model()->index(qMin(row, rowTotal() - 1), 0);
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // A held key would empty the list: each press removes one row.
        if (!event->isAutoRepeat())
            removeSelectedRow(AfterRemoval::SelectNext);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) ||
        (event->key() == Qt::Key_P && event->modifiers() == Qt::ControlModifier)) {
        previewSelectedRow();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::previewSelectedRow()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        Q_EMIT previewRequested(path);
}

QString FileListView::selectedPath() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : rowText(row);
}

// A row counts as selected by any of its cells: a selection made by hand on
// the file's column alone selects the row too.
int FileListView::selectedRow() const
{
    const QModelIndexList cells =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return cells.isEmpty() ? -1 : cells.first().row();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click holds the button like any press.
    m_dragActive = true;
    removeSelectedRow(AfterRemoval::SelectNone);
    event->accept();
}

void FileListView::takeRowForDragging(const QModelIndex &row)
{
    // Read at every press, as the file may come and go; without a readable
    // image the list keeps the pointer it has.
    const QPixmap image(m_dragPointerFile);
    if (!image.isNull())
        viewport()->setCursor(QCursor(image));
    m_dragItem = row;
}

void FileListView::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    // The press selects the row; it is the one to drag from the first move on.
    const QModelIndex row = indexAt(event->position().toPoint());
    if (row.isValid())
        takeRowForDragging(row);
    m_dragActive = true;
}

void FileListView::mouseMoveEvent(QMouseEvent *event)
{
    // Coming from a button, the window still shows the button's hand.
    if (!isBusy() && m_context && m_context->owner)
        m_context->owner->setCursor(Qt::ArrowCursor);
    if (!m_dragActive) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    dragOver(event->position().toPoint());
    event->accept();
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    m_dragActive = false;
    // Back to the window's pointer: the arrow when idle (moves over the list
    // set it) and the hourglass during a run, which a pointer of the list's
    // own would hide.
    viewport()->unsetCursor();
}

// The dragged path exchanges places with the row under the pointer: a swap of
// two texts, so a fast jump across several rows exchanges only those two.
void FileListView::dragOver(const QPoint &position)
{
    const QModelIndex hover = indexAt(position);
    if (!m_dragItem.isValid() || !hover.isValid())
        return;
    const int from = m_dragItem.row();
    const int to = hover.row();
    if (rowText(from) == rowText(to))
        return;
    Q_EMIT rowTextsSwapRequested(from, to);
    const QModelIndex target = model()->index(to, 0);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    m_dragItem = target;
    scrollNearEdge(to, position.y());
}

// A band of one row at the top and at the bottom of the visible rows brings the
// next row into view, wherever the list sits on the screen.
void FileListView::scrollNearEdge(int row, int y)
{
    const int band = qMax(rowHeight(model()->index(row, 0)), 4);
    if (y < band && row > 0)
        scrollTo(model()->index(row - 1, 0));
    else if (y >= viewport()->height() - band && row + 1 < rowTotal())
        scrollTo(model()->index(row + 1, 0));
}

// The list only reads the dropped paths, so it takes them as a copy or a link.
// Taken as a move, the file manager that the files came from would be free to
// delete them.
bool FileListView::takeDrop(QDropEvent *event)
{
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                  : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                     : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction || !hasLocalFiles(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    takeDrop(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    takeDrop(event);
}

void FileListView::dropEvent(QDropEvent *event)
{
    if (!takeDrop(event))
        return;
    // The window scans the folders while it goes on handling events; the
    // list may be gone once the signal returns.
    Q_EMIT filesDropped(event->mimeData()->urls());
}

} // namespace tessaline
