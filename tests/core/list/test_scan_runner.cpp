// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/drop_rows.h"
#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
#include "core/list/scan_control.h"
#include "core/list/scan_runner.h"
#include "core/services/error_report.h"
#include "core/services/report_locations.h"
#include "recording_sink.h"
#include "step_error.h"
#include "tree_maker.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

using namespace tessaline;

namespace {

// Records, with every message, whether it was shown on the application's
// thread, and runs `onMessage` while the message is "open".
class ThreadCheckingSink : public RecordingSink
{
public:
    void information(const QString &text) override
    {
        record();
        RecordingSink::information(text);
        if (onMessage)
            onMessage();
    }
    void errorReport(const QString &text) override
    {
        record();
        RecordingSink::errorReport(text);
        if (onMessage)
            onMessage();
    }
    std::function<void()> onMessage;
    int shownElsewhere = 0;

private:
    void record()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++shownElsewhere;
    }
};

} // namespace

class TestScanRunner : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tree; // a few thousand files in a hundred folders

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tree = m_dir.path() + "/tree";
        QStringList entries{"~lock.flac"};
        for (int artist = 1; artist <= 10; ++artist)
            for (int album = 1; album <= 10; ++album)
                for (int track = 1; track <= 30; ++track)
                    entries << QStringLiteral("Artist %1/Album %2/%3 Track.flac")
                                   .arg(artist)
                                   .arg(album)
                                   .arg(track);
        QVERIFY(makeTree(m_tree, entries));
    }

    // What reaches the list in batches, then the rest, is what the same scan
    // gives on this thread, in the same order.
    void rowsArriveInTheScanOrder_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("add-folder scan") << false;
        QTest::newRow("drop of files and folders") << true;
    }
    void rowsArriveInTheScanOrder()
    {
        QFETCH(bool, drop);
        const QList<QUrl> urls{QUrl::fromLocalFile(m_tree + "/Artist 2"),
                               QUrl::fromLocalFile(m_tree + "/~lock.flac"),
                               QUrl::fromLocalFile(m_tree)};
        const auto scan = [&](MessageSink &messages, ScanControl *control) {
            return drop ? droppedRows(urls, messages, control)
                        : scanFolderTree(m_tree, "*.flac", messages, nullptr, control);
        };
        RecordingSink here;
        const QStringList expected = scan(here, nullptr);

        FileList list;
        ScanRunner runner;
        runner.setBatchInterval(0);
        ThreadCheckingSink shown;
        int batches = 0;
        const std::optional<QStringList> rest = runner.run(
            [&](MessageSink &messages, ScanControl &control) { return scan(messages, &control); },
            shown,
            [&](const QStringList &rows) {
                ++batches;
                list.addPaths(rows);
            });
        QVERIFY(rest);
        list.addPaths(*rest);
        QCOMPARE(list.count(), expected.size());
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(list.pathAt(row + 1), expected.at(row));
        QVERIFY(batches > 50);
        QCOMPARE(shown.infos, here.infos);
        QCOMPARE(shown.shownElsewhere, 0);
        QVERIFY(!runner.isScanning());
    }

    // The scan goes on while this thread handles its events: the worker waits,
    // after its scan, until a timer here has seen its rows in the list. A scan
    // run on this thread would never see that happen.
    void eventsAreHandledDuringTheScan()
    {
        FileList list;
        ScanRunner runner;
        runner.setBatchInterval(0);
        QSemaphore rowsSeen;
        int ticks = 0;
        bool scanning = false;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            scanning = runner.isScanning();
            if (list.count() > 0 && rowsSeen.available() == 0)
                rowsSeen.release();
        });
        timer.start();
        RecordingSink shown;
        bool seenDuringScan = false;
        const std::optional<QStringList> rest = runner.run(
            [&](MessageSink &messages, ScanControl &control) {
                const QStringList rows = scanFolderTree(m_tree, "*.*", messages, nullptr, &control);
                seenDuringScan = rowsSeen.tryAcquire(1, 30000);
                return rows;
            },
            shown, [&](const QStringList &rows) { list.addPaths(rows); });
        timer.stop();
        QVERIFY(seenDuringScan);
        QVERIFY(ticks > 0);
        QVERIFY(scanning);
        QVERIFY(rest);
        QCOMPARE(list.count() + rest->size(), 3000);
    }

    // Closing the window stops a scan of a huge drop at once, and the worker
    // is free again when run() returns.
    void stopEndsTheScanAtOnce()
    {
        FileList list;
        ScanRunner runner;
        RecordingSink shown;
        // A thousand times the tree: minutes of scanning unless it stops.
        const QList<QUrl> urls(1000, QUrl::fromLocalFile(m_tree));
        const std::optional<QStringList> rest =
            runner.run([&](MessageSink &messages,
                           ScanControl &control) { return droppedRows(urls, messages, &control); },
                       shown,
                       [&](const QStringList &rows) {
                           list.addPaths(rows);
                           runner.stopAll();
                       });
        QVERIFY(!rest);
        QVERIFY(list.count() > 0);
        QVERIFY(list.count() < 100 * 3000);
        QVERIFY(shown.infos.isEmpty()); // no word of what a stopped drop left out
        QVERIFY(!runner.isScanning());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    }

    // A scan waiting for the answer to a message does not wait for it any
    // more once stopped: the box is going with the window.
    void stopReleasesAScanWaitingForAnAnswer()
    {
        ScanRunner runner;
        ThreadCheckingSink shown;
        QSemaphore afterMessage;
        bool releasedWhileOpen = false;
        shown.onMessage = [&] {
            runner.stopAll();
            releasedWhileOpen = afterMessage.tryAcquire(1, 30000);
        };
        const std::optional<QStringList> rest = runner.run(
            [&](MessageSink &messages, ScanControl &) {
                messages.information("Still there?");
                afterMessage.release();
                return QStringList{"late"};
            },
            shown, [](const QStringList &) {});
        QVERIFY(releasedWhileOpen);
        QVERIFY(!rest);
        QCOMPARE(shown.infos, QStringList{"Still there?"});
    }

    // The scan's failure reports and messages are shown on this thread, in
    // their order and with their texts, the scan waiting for each answer;
    // the rows found before a message are in the list behind it.
    void messagesAreShownHereInOrder()
    {
        FileList list;
        ScanRunner runner;
        runner.setBatchInterval(0);
        ThreadCheckingSink shown;
        QList<int> rowsAtMessages;
        shown.onMessage = [&] { rowsAtMessages << list.count(); };
        QList<int> answeredBeforeGoingOn;
        const std::optional<QStringList> rest = runner.run(
            [&](MessageSink &messages, ScanControl &control) {
                QStringList rows{"/m/a.flac"};
                control.rowsFound(rows);
                Trap trap(messages, FolderScanSteps);
                trap.at(150, [] { throw StepError("Out of memory"); });
                answeredBeforeGoingOn << shown.reports.size();
                rows << "/m/b.flac";
                control.rowsFound(rows);
                messages.information("2 files were left out.");
                answeredBeforeGoingOn << shown.infos.size();
                return QStringList{"/m/c.flac"};
            },
            shown, [&](const QStringList &rows) { list.addPaths(rows); });
        QCOMPARE(shown.reports,
                 QStringList{"Out of memory\r\nin Dremmond2021/08/31.AddFolder."
                             "GetSubDirectories2016 at line 150\r\rPlease email screenshot of "
                             "this message to support@tessaline.example"});
        QCOMPARE(shown.infos, QStringList{"2 files were left out."});
        QCOMPARE(shown.shownElsewhere, 0);
        QCOMPARE(answeredBeforeGoingOn, (QList<int>{1, 1}));
        QCOMPARE(rowsAtMessages, (QList<int>{1, 2}));
        QCOMPARE(rest, std::optional<QStringList>(QStringList{"/m/c.flac"}));
    }

    void failureOfTheScanIsThrownHere()
    {
        ScanRunner runner;
        RecordingSink shown;
        QString caught;
        try {
            runner.run(
                [](MessageSink &, ScanControl &) -> QStringList { throw StepError("Disk gone"); },
                shown, [](const QStringList &) {});
        } catch (const std::exception &e) {
            caught = QString::fromStdString(e.what());
        }
        QCOMPARE(caught, QString("Disk gone"));
        QVERIFY(!runner.isScanning());
    }

    // A second scan may start while the first one goes on, as the window's
    // commands stay usable; each hands on its own rows.
    void secondScanDuringTheFirst()
    {
        ScanRunner runner;
        runner.setBatchInterval(0);
        RecordingSink shown;
        QStringList first, second;
        bool startedSecond = false;
        std::optional<QStringList> secondRest;
        const std::optional<QStringList> firstRest = runner.run(
            [&](MessageSink &messages, ScanControl &control) {
                return scanFolderTree(m_tree + "/Artist 1", "*.flac", messages, nullptr, &control);
            },
            shown,
            [&](const QStringList &rows) {
                first += rows;
                if (std::exchange(startedSecond, true))
                    return;
                secondRest = runner.run(
                    [&](MessageSink &messages, ScanControl &control) {
                        return scanFolderTree(m_tree + "/Artist 2", "*.flac", messages, nullptr,
                                              &control);
                    },
                    shown, [&](const QStringList &rows) { second += rows; });
            });
        QVERIFY(firstRest && secondRest);
        RecordingSink here;
        QCOMPARE(first + *firstRest, scanFolderTree(m_tree + "/Artist 1", "*.flac", here, nullptr));
        QCOMPARE(second + *secondRest,
                 scanFolderTree(m_tree + "/Artist 2", "*.flac", here, nullptr));
        QVERIFY(!runner.isScanning());
    }
};

QTEST_GUILESS_MAIN(TestScanRunner)
#include "test_scan_runner.moc"
