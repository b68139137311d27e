// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
#include "core/list/scan_runner.h"
#include "gui/list/file_list_view.h"
#include "gui/window/main_window.h"
#include "main_window_fakes.h"
#include "recording_sink.h"
#include "tree_maker.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

using namespace tessaline;
using namespace tessaline::test;

namespace {

void dropOnList(MainWindow &window, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QWidget *list = window.fileListView->viewport();
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
}

QStringList rows(const FileList &list)
{
    QStringList paths;
    for (int i = 1; i <= list.count(); ++i)
        paths.append(list.pathAt(i));
    return paths;
}

} // namespace

// The window while a folder scan runs on its worker.
class TestWindowScan : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tree; // 20,000 files in 200 folders
    static constexpr int TreeFiles = 20000;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tree = m_dir.path() + "/tree";
        QStringList entries;
        for (int folder = 0; folder < 200; ++folder)
            for (int file = 0; file < 100; ++file)
                entries << QStringLiteral("Disc %1/Track %2.flac").arg(folder).arg(file);
        QVERIFY(makeTree(m_tree, entries));
    }

    // During "Add All FLAC File(s) In Folder" the window handles its events
    // with the hourglass showing, and Clear List waits as for any busy
    // command; the rows end up as the scan on its own gives them.
    void windowStaysLiveDuringAddFolder()
    {
        Fakes fakes;
        fakes.dialogs.folder = m_tree;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fileList()->add("/earlier.flac");

        int ticksWhileScanning = 0;
        bool hourglassShown = true;
        bool clearWaited = false;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!window.context().scans->isScanning())
                return;
            hourglassShown =
                hourglassShown && window.isBusy() && window.cursor().shape() == Qt::WaitCursor;
            if (++ticksWhileScanning == 1) {
                QTest::mouseClick(window.clearListButton, Qt::LeftButton);
                clearWaited = window.fileList()->pathAt(1) == "/earlier.flac";
            }
        });
        poll.start();
        QTest::mouseClick(window.addFolderButton, Qt::LeftButton);
        poll.stop();

        QVERIFY(ticksWhileScanning > 0);
        QVERIFY(hourglassShown);
        QVERIFY(clearWaited);
        QVERIFY(!window.isBusy());
        RecordingSink here;
        QCOMPARE(rows(*window.fileList()),
                 QStringList{"/earlier.flac"} + flacFilesInFolder(m_tree, here));
        QCOMPARE(fakes.messages.all(), QStringList());
    }

    // Closing the window during a scan ends the program there and then: the
    // scan stops instead of going through the rest of the tree, and no worker
    // is left running.
    void closingStopsTheScan_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("add all files in folder") << false;
        QTest::newRow("folders dropped on the list") << true;
    }
    void closingStopsTheScan()
    {
        QFETCH(bool, drop);
        Fakes fakes;
        fakes.dialogs.folder = m_tree;
        MainWindow window(fakes.services(), noAppearanceFiles());
        int ends = 0;
        window.setEndProgram([&] { ++ends; });
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool closedDuringScan = false;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (closedDuringScan || !window.context().scans->isScanning())
                return;
            closedDuringScan = true;
            window.close();
        });
        poll.start();
        // Forty times the tree: far longer to scan than the test waits.
        const int dropped = drop ? 40 : 1;
        if (drop)
            dropOnList(window, QList<QUrl>(dropped, QUrl::fromLocalFile(m_tree)));
        else
            QTest::mouseClick(window.addFolderButton, Qt::LeftButton);
        poll.stop();

        QVERIFY(closedDuringScan);
        QCOMPARE(ends, 1);
        QVERIFY(!window.context().scans->isScanning());
        QVERIFY(window.fileList()->count() < dropped * TreeFiles);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(fakes.messages.all().isEmpty());
    }
};

QTEST_MAIN(TestWindowScan)
#include "test_window_scan.moc"
