// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/list_commands.h"
#include "list_fakes.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <utime.h>

using namespace tessaline;

namespace {

QPoint rowPoint(const FileListView &view, int row)
{
    return QPoint(10, view.visualRect(view.model()->index(row, 0)).center().y());
}

QPoint belowRows(const FileListView &view)
{
    const int last = view.model()->rowCount() - 1;
    return QPoint(10, view.visualRect(view.model()->index(last, 0)).bottom() + 20);
}

int selectedRow(const FileListView &view)
{
    const QModelIndexList rows = view.selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows.first().row() : -1;
}

void select(FileListView &view, int row)
{
    view.selectionModel()->setCurrentIndex(view.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect);
}

// A user's double-click: the first click selects, the second removes.
void doubleClick(FileListView &view, const QPoint &at)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

// What the pointer resting on a row shows.
QString hoverText(FileListView &view, int row)
{
    const QPoint at = rowPoint(view, row);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    return QToolTip::text();
}

// A sheet of `tracks` tracks for album.wav, padded with a remark to `size`
// bytes: two sheets of one size differ only in what they say.
QByteArray sheetOf(int tracks, int size)
{
    QByteArray text = "TITLE \"Caf\xe9\"\r\nFILE \"album.wav\" WAVE\r\n";
    for (int n = 1; n <= tracks; ++n)
        text += QStringLiteral("TRACK %1 AUDIO\r\nINDEX 01 00:0%1:00\r\n").arg(n).toLatin1();
    text += "REM ";
    return text + QByteArray(size - text.size() - 2, 'x') + "\r\n";
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool setChanged(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

class TestFileListView : public QObject
{
    Q_OBJECT

private:
    void show(ListFixture &f, const QStringList &rows, int height = 200)
    {
        f.list.addPaths(rows);
        f.view.resize(300, height);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    }

private Q_SLOTS:
    void rowsKeepOrderAndDuplicates()
    {
        FileList list;
        list.add("/m/b.flac");
        list.add("/m/a.flac");
        list.add("/m/b.flac");
        list.addPaths({"/m/c.flac", "/M/B.FLAC"});
        list.addPaths({});
        QCOMPARE(list.count(), 5);
        QCOMPARE(list.pathAt(1), QString("/m/b.flac"));
        QCOMPARE(list.pathAt(3), QString("/m/b.flac"));
        QCOMPARE(list.pathAt(5), QString("/M/B.FLAC"));
        QCOMPARE(list.pathAt(0), QString());
        QCOMPARE(list.pathAt(6), QString());
        QVERIFY(list.contains("/m/b.flac"));
        QVERIFY(!list.contains("/m/B.flac"));
        QVERIFY(!list.contains("/m/b.flac "));
        list.removeAt(0);
        QVERIFY(list.contains("/m/b.flac")); // the second copy is still there
        list.clear();
        QCOMPARE(list.count(), 0);
        list.clear();
        list.removeAt(0);
        QCOMPARE(list.count(), 0);
    }

    void headerAndColumn_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 1000;
    }
    void headerAndColumn()
    {
        QFETCH(int, rows);
        ListFixture f;
        QStringList paths;
        for (int i = 0; i < rows; ++i)
            paths.append(QStringLiteral("/music/a very long folder name/track %1.flac").arg(i));
        show(f, paths);
        QCOMPARE(f.view.model()->headerData(0, Qt::Horizontal).toString(), QString("FLAC File(s)"));
        QCOMPARE(f.view.header()->count(), 5);
        QVERIFY(!f.view.header()->isHidden());
        // A list too narrow for every column keeps the file's at a third of
        // its old 7000 twips and scrolls sideways.
        QCOMPARE(f.view.header()->sectionSize(0), 155);
        QVERIFY(f.view.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(f.view.toolTip(),
                 QString("Drag and drop files here. Double-click item to remove it. Move | line to "
                         "right and out of window to reveal full names."));
    }

    // The file's column takes the room the plan's columns leave, so that a
    // wider list shows more of each path; a list too narrow for all of them
    // keeps the file's column at its least and scrolls sideways. A long
    // path loses its middle: the file's name stays in view.
    void fileColumnTakesTheRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fills");
        QTest::newRow("wide list") << 900 << true;
        QTest::newRow("wider list") << 1400 << true;
        QTest::newRow("narrow list") << 300 << false;
    }
    void fileColumnTakesTheRoom()
    {
        QFETCH(int, width);
        QFETCH(bool, fills);
        ListFixture f;
        const QString path = QStringLiteral("/music/") + QString(200, u'x') + "/Song.flac";
        show(f, {path});
        f.view.resize(width, 200);
        QApplication::processEvents();
        int total = 0;
        for (int column = 0; column < f.view.header()->count(); ++column)
            total += f.view.header()->sectionSize(column);
        if (fills) {
            QCOMPARE(total, f.view.viewport()->width());
            QCOMPARE(f.view.horizontalScrollBar()->maximum(), 0);
        } else {
            QCOMPARE(f.view.header()->sectionSize(0), 155);
            QVERIFY(f.view.horizontalScrollBar()->maximum() > 0);
        }
        QCOMPARE(f.view.textElideMode(), Qt::ElideMiddle);
        const QString shown = f.view.fontMetrics().elidedText(path, Qt::ElideMiddle,
                                                              f.view.header()->sectionSize(0) - 8);
        QVERIFY2(shown.endsWith("/Song.flac"), qPrintable(shown));
    }

    // An empty list has no row to show the focus on: it marks its inside.
    void emptyListShowsTheFocus()
    {
        ListFixture f;
        show(f, {});
        QApplication::setActiveWindow(&f.view);
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        f.view.clearFocus();
        const QImage without = f.view.viewport()->grab().toImage();
        f.view.setFocus(Qt::TabFocusReason);
        QVERIFY(f.view.hasFocus());
        const QImage with = f.view.viewport()->grab().toImage();
        QVERIFY(with != without);
        const QRgb mark = f.view.palette().color(QPalette::Highlight).rgb();
        bool marked = false;
        for (int x = 0; x < with.width() && !marked; ++x)
            marked = with.pixel(x, 1) == mark;
        QVERIFY(marked);
        f.view.clearFocus();
        QCOMPARE(f.view.viewport()->grab().toImage(), without);
    }

    void keysRemoveOnlyWithDelete_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");

        const QStringList all{"A", "B", "C"};
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 1 << QStringList{"A", "C"};
        QTest::newRow("Shift+Delete")
            << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 2 << QStringList{"A", "B"};
        QTest::newRow("Ctrl+Delete")
            << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0 << QStringList{"B", "C"};
        QTest::newRow("Delete without selection") << int(Qt::Key_Delete) << 0 << -1 << all;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << 1 << all;
        QTest::newRow("letter D") << int(Qt::Key_D) << 0 << 1 << all;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 1 << all;
        QTest::newRow("Period") << int(Qt::Key_Period) << 0 << 1 << all;
    }
    void keysRemoveOnlyWithDelete()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        ListFixture f;
        show(f, {"A", "B", "C"});
        if (selected >= 0)
            select(f.view, selected);
        else
            f.view.selectionModel()->clearSelection();
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.rows(), expected);
        QVERIFY(f.messages.all().isEmpty());
    }

    // Delete moves on to the row that takes the removed one's place (the new
    // last row at the end), so that pressing it again removes that one; a
    // held key removes one row only.
    void deleteMovesToTheNextRow_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("afterOne");
        QTest::addColumn<int>("selectedAfterOne");
        QTest::addColumn<QStringList>("afterTwo");
        QTest::newRow("first") << 0 << QStringList{"B", "C", "D"} << 0 << QStringList{"C", "D"};
        QTest::newRow("middle") << 1 << QStringList{"A", "C", "D"} << 1 << QStringList{"A", "D"};
        QTest::newRow("last") << 3 << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "B"};
    }
    void deleteMovesToTheNextRow()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, afterOne);
        QFETCH(int, selectedAfterOne);
        QFETCH(QStringList, afterTwo);
        ListFixture f;
        show(f, {"A", "B", "C", "D"});
        select(f.view, selected);
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QCOMPARE(f.rows(), afterOne);
        QCOMPARE(selectedRow(f.view), selectedAfterOne);
        QCOMPARE(f.view.currentIndex().row(), selectedAfterOne);
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QCOMPARE(f.rows(), afterTwo);
        // The key held down: its repeats remove nothing more.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&f.view, &repeat);
        QCOMPARE(f.rows(), afterTwo);
        // The last row goes too, and then nothing is left to select.
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QCOMPARE(f.rows(), QStringList());
        QCOMPARE(selectedRow(f.view), -1);
    }

    void doubleClickRemovesRow()
    {
        ListFixture f;
        show(f, {"A", "B", "C"});
        doubleClick(f.view, rowPoint(f.view, 1));
        QCOMPARE(f.rows(), (QStringList{"A", "C"}));
        // Nothing is selected after a removal: a second double-click on empty
        // space removes nothing more.
        QCOMPARE(selectedRow(f.view), -1);
        doubleClick(f.view, belowRows(f.view));
        QCOMPARE(f.rows(), (QStringList{"A", "C"}));
        doubleClick(f.view, rowPoint(f.view, 0));
        QCOMPARE(f.rows(), (QStringList{"C"}));
    }

    void emptyListRemovalsDoNothing()
    {
        ListFixture f;
        show(f, {});
        QTest::keyClick(&f.view, Qt::Key_Delete);
        doubleClick(f.view, QPoint(20, 20));
        clearList(f.context);
        QCOMPARE(f.list.count(), 0);
        QVERIFY(f.messages.all().isEmpty());
    }

    void busyPointerBlocksRemovals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("afterwards");
        QTest::newRow("Clear List") << "clear" << QStringList{};
        QTest::newRow("Delete key") << "delete" << QStringList{"A", "C"};
        QTest::newRow("double-click") << "double-click" << QStringList{"A", "C"};
    }
    void busyPointerBlocksRemovals()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, afterwards);
        ListFixture f;
        show(f, {"A", "B", "C"});
        select(f.view, 1);
        const auto act = [&] {
            if (action == "clear")
                clearList(f.context);
            else if (action == "delete")
                QTest::keyClick(&f.view, Qt::Key_Delete);
            else
                doubleClick(f.view, rowPoint(f.view, 1));
        };
        f.busy.busy = true;
        act();
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C"}));
        f.busy.busy = false; // nothing was queued while busy
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C"}));
        act();
        QCOMPARE(f.rows(), afterwards);
        QVERIFY(f.messages.reports.isEmpty());
    }

    void rowDragging_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");

        QTest::newRow("down over each row") << QStringList{"A", "B", "C"} << 0 << QList<int>{1, 2}
                                            << QStringList{"B", "C", "A"} << 2;
        QTest::newRow("a jump swaps only two rows")
            << QStringList{"A", "B", "C", "D"} << 0 << QList<int>{3}
            << QStringList{"D", "B", "C", "A"} << 3;
        QTest::newRow("up over each row") << QStringList{"A", "B", "C"} << 2 << QList<int>{1, 0}
                                          << QStringList{"C", "A", "B"} << 0;
        QTest::newRow("there and back") << QStringList{"A", "B", "C"} << 0 << QList<int>{1, 2, 1, 0}
                                        << QStringList{"A", "B", "C"} << 0;
        QTest::newRow("equal texts are not swapped")
            << QStringList{"A", "A", "B"} << 0 << QList<int>{1} << QStringList{"A", "A", "B"} << 0;
        QTest::newRow("equal texts passed over, then a swap")
            << QStringList{"A", "A", "B"} << 0 << QList<int>{1, 2} << QStringList{"B", "A", "A"}
            << 2;
        QTest::newRow("moves within the pressed row")
            << QStringList{"A", "B"} << 0 << QList<int>{0, 0} << QStringList{"A", "B"} << 0;
    }
    void rowDragging()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, pressed);
        QFETCH(QList<int>, moves);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        ListFixture f;
        show(f, rows);
        QWidget *viewport = f.view.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(f.view, pressed));
        QVERIFY(f.view.isDragActive());
        for (int row : moves)
            QTest::mouseMove(viewport, rowPoint(f.view, row));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(f.view, moves.last()));
        QVERIFY(!f.view.isDragActive());
        QCOMPARE(f.rows(), expected);
        QCOMPARE(selectedRow(f.view), selected);
        QCOMPARE(f.view.dragItem().row(), selected);
    }

    void movesWithoutButtonDoNotDrag()
    {
        ListFixture f;
        show(f, {"A", "B", "C"});
        QWidget *viewport = f.view.viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(f.view, 0));
        QTest::mouseMove(viewport, rowPoint(f.view, 2));
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C"}));
        // The dragged row stays known between drags.
        QCOMPARE(f.view.dragItem().row(), 0);
    }

    void dragItemFollowsItsRow()
    {
        ListFixture f;
        show(f, {"A", "B", "C", "D"});
        QWidget *viewport = f.view.viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(f.view, 2));
        QCOMPARE(f.view.dragItem().data().toString(), QString("C"));
        // Removing a row above keeps the identity of the dragged row.
        select(f.view, 0);
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QCOMPARE(f.view.dragItem().data().toString(), QString("C"));
        // Removing the dragged row itself leaves nothing to drag.
        select(f.view, f.view.dragItem().row());
        QTest::keyClick(&f.view, Qt::Key_Delete);
        QVERIFY(!f.view.dragItem().isValid());
        QCOMPARE(f.rows(), (QStringList{"B", "D"}));
        // A press beside the rows takes no row, so a move swaps nothing.
        QTest::mousePress(viewport, Qt::LeftButton, {}, belowRows(f.view));
        QTest::mouseMove(viewport, rowPoint(f.view, 0));
        QTest::mouseMove(viewport, rowPoint(f.view, 1));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(f.view, 1));
        QCOMPARE(f.rows(), (QStringList{"B", "D"}));
    }

    void clearingForgetsDragItem()
    {
        ListFixture f;
        show(f, {"A", "B"});
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, rowPoint(f.view, 1));
        QVERIFY(f.view.dragItem().isValid());
        clearList(f.context);
        QVERIFY(!f.view.dragItem().isValid());
        f.list.addPaths({"X", "Y"});
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, belowRows(f.view));
        QTest::mouseMove(f.view.viewport(), rowPoint(f.view, 0));
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, rowPoint(f.view, 0));
        QCOMPARE(f.rows(), (QStringList{"X", "Y"}));
    }

    // Moving over the list gives the window back its arrow, unless it is busy.
    void moveOverListResetsWindowPointer_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("shape");
        QTest::newRow("idle") << false << int(Qt::ArrowCursor);
        QTest::newRow("busy") << true << int(Qt::WaitCursor);
    }
    void moveOverListResetsWindowPointer()
    {
        QFETCH(bool, busy);
        QFETCH(int, shape);
        ListFixture f;
        QWidget window;
        f.context.owner = &window;
        window.setCursor(busy ? Qt::WaitCursor : Qt::PointingHandCursor);
        f.busy.busy = busy;
        show(f, {"A", "B"});
        QTest::mouseMove(f.view.viewport(), rowPoint(f.view, 1));
        QCOMPARE(int(window.cursor().shape()), shape);
        QCOMPARE(f.rows(), (QStringList{"A", "B"}));
    }

    void draggingDuringRunAllowed()
    {
        ListFixture f;
        show(f, {"A", "B"});
        f.busy.busy = true;
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, rowPoint(f.view, 0));
        QTest::mouseMove(f.view.viewport(), rowPoint(f.view, 1));
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, rowPoint(f.view, 1));
        QCOMPARE(f.rows(), (QStringList{"B", "A"}));
    }

    // A row press shows the drag pointer image on the list until the button is
    // released. Without a readable image the list keeps its pointer and the
    // drag still works.
    void dragPointerFromFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width"); // of the pointer's image; 0 = no image
        QTest::newRow("shipped beside the program") << "shipped" << 32;
        QTest::newRow("another image") << "made" << 16;
        QTest::newRow("missing") << "missing" << 0;
        QTest::newRow("not an image") << "garbage" << 0;
        QTest::newRow("a folder of that name") << "folder" << 0;
    }
    void dragPointerFromFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QTemporaryDir dir;
        const QString file = dir.filePath("drag.ico");
        if (kind == "made") {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(file, "ICO"));
        } else if (kind == "garbage") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("not an icon");
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("drag.ico"));
        }
        ListFixture f;
        if (kind != "shipped")
            f.view.setDragPointerFile(file);
        show(f, {"A", "B"});
        QWidget *viewport = f.view.viewport();
        const Qt::CursorShape before = viewport->cursor().shape();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(f.view, 0));
        if (width > 0) {
            QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(viewport->cursor().pixmap().width(), width);
        } else {
            QCOMPARE(viewport->cursor().shape(), before);
        }
        QCOMPARE(f.view.dragItem().row(), 0);
        QTest::mouseMove(viewport, rowPoint(f.view, 1));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(f.view, 1));
        QCOMPARE(f.rows(), (QStringList{"B", "A"}));
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(f.messages.reports.isEmpty());
    }

    // After a row press the list shows the window's pointer again: the arrow
    // when idle, the hourglass while the window is busy.
    void releasedListShowsWindowPointer_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("shape");
        QTest::newRow("idle") << false << int(Qt::ArrowCursor);
        QTest::newRow("busy") << true << int(Qt::WaitCursor);
    }
    void releasedListShowsWindowPointer()
    {
        QFETCH(bool, busy);
        QFETCH(int, shape);
        QWidget window; // outlives the fixture, which owns the list
        ListFixture f;
        f.view.setParent(&window);
        f.context.owner = &window;
        f.busy.busy = busy;
        f.list.addPaths({"A", "B"});
        f.view.setGeometry(0, 0, 300, 200);
        window.resize(320, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (busy)
            window.setCursor(Qt::WaitCursor);
        QWidget *viewport = f.view.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(f.view, 0));
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(f.view, 0));
        QCOMPARE(int(viewport->cursor().shape()), shape);
        // A run that starts later shows its hourglass over the list too.
        window.setCursor(Qt::WaitCursor);
        QCOMPARE(viewport->cursor().shape(), Qt::WaitCursor);
    }

    // The list only reads the dropped paths: it takes them as a copy (or a
    // link), never as a move, after which a file manager may delete its files.
    void dropIsNeverAMove_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("shift"); // the user's key for a move
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("action");
        const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
        QTest::newRow("copy, move or link") << (copy | move | link) << false << true << copy;
        QTest::newRow("a move asked for") << (copy | move | link) << true << true << copy;
        QTest::newRow("copy or move, a move asked for") << (copy | move) << true << true << copy;
        QTest::newRow("copy only") << copy << false << true << copy;
        QTest::newRow("move or link") << (move | link) << false << true << link;
        QTest::newRow("move only") << move << false << false << 0;
    }
    void dropIsNeverAMove()
    {
        QFETCH(int, offered);
        QFETCH(bool, shift);
        QFETCH(bool, taken);
        QFETCH(int, action);
        QTemporaryDir dir;
        const QString file = dir.filePath("x.flac");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.close();
        ListFixture f;
        show(f, {});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const Qt::DropActions actions(offered);
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QWidget *viewport = f.view.viewport();
        QDragEnterEvent enter(QPoint(20, 20), actions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(QPoint(30, 30), actions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(30, 30), actions, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(viewport, &drop);
        for (QDropEvent *event :
             {static_cast<QDropEvent *>(&enter), static_cast<QDropEvent *>(&move), &drop}) {
            QCOMPARE(event->isAccepted(), taken);
            if (taken)
                QCOMPARE(int(event->dropAction()), action);
        }
        QCOMPARE(f.rows(), taken ? QStringList{file} : QStringList());
    }

    // The list scrolls when the pointer nears its own top or bottom edge,
    // wherever the window stands on the screen.
    void draggingScrollsNearListEdges_data()
    {
        QTest::addColumn<int>("windowTop");
        QTest::newRow("window at the top of the screen") << 0;
        QTest::newRow("window low on the screen") << 500;
    }
    void draggingScrollsNearListEdges()
    {
        QFETCH(int, windowTop);
        ListFixture f;
        QStringList rows;
        for (int i = 0; i < 100; ++i)
            rows.append(QStringLiteral("row %1").arg(i, 3, 10, QChar(u'0')));
        f.view.move(0, windowTop);
        show(f, rows, 200);
        QWidget *viewport = f.view.viewport();
        QScrollBar *bar = f.view.verticalScrollBar();
        const int height = f.view.visualRect(f.list.index(0)).height();
        const int visible = viewport->height() / height;
        QVERIFY(visible >= 5);

        // Moves in the middle of the list scroll nothing.
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(f.view, 0));
        for (int row = 1; row <= 3; ++row)
            QTest::mouseMove(viewport, rowPoint(f.view, row));
        QCOMPARE(bar->value(), 0);

        // Into the bottom band: the row below comes into view.
        int row = 3;
        while (rowPoint(f.view, row + 1).y() < viewport->height() - height)
            QTest::mouseMove(viewport, rowPoint(f.view, ++row));
        QCOMPARE(bar->value(), 0);
        QTest::mouseMove(viewport, rowPoint(f.view, ++row));
        QVERIFY(bar->value() > 0);
        const QRect next = f.view.visualRect(f.list.index(row + 1));
        QVERIFY(next.top() >= 0 && next.bottom() < viewport->height());
        QCOMPARE(f.list.pathAt(row + 1), QString("row 000"));

        // Up into the top band: the row above comes into view.
        const int scrolled = bar->value();
        int top = f.view.indexAt(QPoint(10, height / 2)).row();
        QVERIFY(top > 0);
        int current = row;
        while (current > top)
            QTest::mouseMove(viewport, rowPoint(f.view, --current));
        QVERIFY(bar->value() < scrolled);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(f.view, current));
    }

    // A row's tooltip names the .cue beside its file and the tracks it has
    // for it. The sheet is read once: a hover reads it again only after the
    // sheet, the file or its folder changed size or time, or the character
    // set the run reads sheets in did.
    void tooltipNamesTheCueSheetReadOnce()
    {
        QTemporaryDir dir;
        const QString album = dir.filePath("album.flac");
        const QString cue = dir.filePath("album.cue");
        const QString other = dir.filePath("other.flac");
        QVERIFY(writeFile(album, "fLaC") && writeFile(other, "fLaC"));
        QVERIFY(writeFile(cue, sheetOf(2, 200)));
        const QDateTime then = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(setChanged(cue, then));
        // An old time for the folder: a .cue put there later is seen by its time.
        const struct utimbuf old
        {
            then.toSecsSinceEpoch(), then.toSecsSinceEpoch()
        };
        QCOMPARE(::utime(QFile::encodeName(dir.path()).constData(), &old), 0);

        ListFixture f;
        show(f, {album, other});
        const QString general = f.view.toolTip();
        QCOMPARE(hoverText(f.view, 0), QString("Cue sheet album.cue: 2 tracks"));
        QCOMPARE(hoverText(f.view, 1), general);

        // Rewritten with the same size and time: the kept line stays.
        QVERIFY(writeFile(cue, sheetOf(3, 200)));
        QVERIFY(setChanged(cue, then));
        QCOMPARE(hoverText(f.view, 0), QString("Cue sheet album.cue: 2 tracks"));
        // A new time: read again.
        QVERIFY(setChanged(cue, then.addSecs(10)));
        QCOMPARE(hoverText(f.view, 0), QString("Cue sheet album.cue: 3 tracks"));

        // The run's character set: the sheet is not UTF-8, and says so.
        f.list.setCueCharset("UTF-8");
        QVERIFY2(hoverText(f.view, 0).startsWith("Not cut at its tracks: its cue sheet "),
                 qPrintable(QToolTip::text()));
        QVERIFY2(QToolTip::text().endsWith("it is not UTF-8 text"), qPrintable(QToolTip::text()));
        f.list.setCueCharset(QString());
        QCOMPARE(hoverText(f.view, 0), QString("Cue sheet album.cue: 3 tracks"));

        // A sheet put beside the other file, and the album's taken away.
        QVERIFY(writeFile(dir.filePath("other.cue"),
                          "FILE \"other.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"));
        QCOMPARE(hoverText(f.view, 1), QString("Cue sheet other.cue: 1 track"));
        QVERIFY(QFile::remove(cue));
        QCOMPARE(hoverText(f.view, 0), general);
    }
};

QTEST_MAIN(TestFileListView)
#include "test_file_list_view.moc"
