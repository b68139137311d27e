#include "gui/list/file_list_view.h"

#include "core/list/drop_rows.h"
#include "core/list/file_list.h"
#include "core/list/scan_pacer.h"
#include "core/services/busy_pointer.h"
#include "core/services/message_sink.h"
#include "core/settings/data_paths.h"
#include "gui/services/command_context.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>

namespace tessaline {

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int ColumnWidthTwips = 7000;

} // namespace

FileListView::FileListView(QWidget *parent)
    : QTreeView(parent), m_list(new FileList(this)),
      m_dragPointerFile(dataPath(QStringLiteral("drag.ico")))
{
    setModel(m_list);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row dragging scrolls by itself, by the pointer's place in the list.
    setAutoScroll(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The header reaches across the list when the column is narrower than it;
    // a wider column still scrolls sideways.
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));
}

void FileListView::setUpColumn()
{
    header()->resizeSection(0, ColumnWidthTwips / TwipsPerPixel);
}

// A list with rows shows the focus on its current row; an empty one has no
// row to show it on, so it marks its inside.
void FileListView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (!hasFocus() || m_list->count() > 0)
        return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Highlight));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(viewport()->rect().adjusted(1, 1, -2, -2));
}

bool FileListView::isBusy() const
{
    return m_context && m_context->pointer && m_context->pointer->isBusy();
}

MessageSink &FileListView::messages() const
{
    // Drops made before the window has handed over its context still scan folders.
    static SilentMessages silent;
    if (m_context && m_context->services.messages)
        return *m_context->services.messages;
    return silent;
}

void FileListView::removeSelectedRow()
{
    if (isBusy() || m_list->count() == 0)
        return;
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    m_list->removeRow0(selected.first().row());
    // The view would select the next row; holding Delete must not empty the list.
    selectionModel()->clearSelection();
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelectedRow();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click holds the button like any press.
    m_dragActive = true;
    removeSelectedRow();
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
    if (m_list->pathAt(from + 1) == m_list->pathAt(to + 1))
        return;
    m_list->swapTexts(from, to);
    const QModelIndex target = m_list->index(to);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    m_dragItem = target;
    scrollNearEdge(to, position.y());
}

// A band of one row at the top and at the bottom of the visible rows brings the
// next row into view, wherever the list sits on the screen.
void FileListView::scrollNearEdge(int row, int y)
{
    const int band = qMax(rowHeight(m_list->index(row)), 4);
    if (y < band && row > 0)
        scrollTo(m_list->index(row - 1));
    else if (y >= viewport()->height() - band && row + 1 < m_list->count())
        scrollTo(m_list->index(row + 1));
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
    if (action == Qt::IgnoreAction || !HasLocalFiles(event->mimeData())) {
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
    const QList<QUrl> urls = event->mimeData()->urls();
    // The scan lets the window handle events; the list may be gone at its end.
    const QPointer<FileListView> self(this);
    ScanPacer pacer;
    ++m_dropsUnderWay;
    const QStringList rows = DroppedRows(urls, messages(), &pacer);
    if (!self)
        return;
    --m_dropsUnderWay;
    m_list->addPaths(rows);
}

} // namespace tessaline
