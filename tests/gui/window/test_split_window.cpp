// SPDX-License-Identifier: GPL-3.0-or-later
// "Start Splitting" through the window, with the installed ffmpeg and MediaInfo.

#include "split_window.h"

#include "audio_fixtures.h"
#include "gui/services/qt_services.h"
#include "gui/window/stop_signals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Whether a FLAC file's first frame is of a variable-blocksize stream (sync
// code FF F9 instead of FF F8).
bool firstFrameIsVariable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    qsizetype at = 4; // "fLaC"
    for (bool last = false; !last && at + 4 <= data.size();) {
        last = quint8(data.at(at)) & 0x80;
        at += 4 + ((quint8(data.at(at + 1)) << 16) | (quint8(data.at(at + 2)) << 8) |
                   quint8(data.at(at + 3)));
    }
    return data.mid(at, 2) == QByteArray("\xff\xf9", 2);
}

} // namespace

class TestSplitWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!fixtures::ffmpegPath().isEmpty(), "ffmpeg is needed");
        QVERIFY(makeSplitMedia(m_media, m_slow));
    }

    void init()
    {
        forgetSettings();
        qunsetenv("TESSALINE_FFMPEG");
    }

    void splitsTheListedFiles()
    {
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("tone.flac"));
        window.form.intervalMenu->setCurrentIndex(0);      // " Split Every 0:05"
        window.form.outputFolderEdit->setText(out.path()); // no closing "/": still one separator
        window.press();

        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
        QCOMPARE(window.fakes.messages.reports, QStringList());
        QCOMPARE(fixtures::filesIn(out.path()),
                 QStringList({"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"}));
        for (const QString &piece : fixtures::filesIn(out.path()))
            QVERIFY(fixtures::pcm(out.filePath(piece)).size() > 1000);
        QVERIFY2(window.texts.contains("Processing: tone.flac"),
                 qPrintable(window.texts.join('|')));
        QVERIFY(window.values.contains(100));
        QCOMPARE(window.form.progressBar->value(), 0);
        QCOMPARE(window.form.progressBar->text(), QString("Progress Bar"));
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!window.form.isBusy());
        QVERIFY(window.time.prompts.isEmpty());
    }

    // "Lossless Copy" in the list's context menu makes the pieces of the
    // input's own frames (variable-blocksize streams, which re-encoding never
    // writes), and every window after starts as the last one left it.
    void losslessCopyIsUsedAndRemembered()
    {
        const QString input = m_media.filePath("tone.flac");
        for (const bool on : {true, false}) {
            QTemporaryDir out;
            Window window;
            auto *copy = window.form.findChild<QAction *>("LosslessCopy");
            QVERIFY(copy);
            QVERIFY(window.form.fileListView->actions().contains(copy));
            QCOMPARE(copy->isChecked(), !on); // off at first
            copy->trigger();
            QCOMPARE(storedValue("LosslessCopy").toString(), QString(on ? "1" : "0"));

            window.add(input);
            window.form.intervalMenu->setCurrentIndex(0); // " Split Every 0:05"
            window.form.outputFolderEdit->setText(out.path());
            window.press();
            QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
            const QStringList pieces = fixtures::filesIn(out.path());
            QCOMPARE(pieces.size(), 3);
            QByteArray joined;
            for (const QString &piece : pieces) {
                QCOMPARE(firstFrameIsVariable(out.filePath(piece)), on);
                joined += fixtures::pcm(out.filePath(piece));
            }
            QCOMPARE(joined, fixtures::pcm(input));
        }
    }

    // A file that cannot be split is named when the run ends, in place of a
    // bare "Done."; the other files are still split.
    void failuresAreReportedInsteadOfDone_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("missing file")
            << QStringList{"gone.flac", "short.flac"} << 3 // 1:00
            << "gone.flac: the file does not exist" << QStringList{"short-0001.flac"};
        // A menu left without a selection (a stored "-1") gives no interval.
        QTest::newRow("no interval chosen")
            << QStringList{"short.flac"} << -1 << "short.flac: no usable interval was chosen"
            << QStringList();
    }

    void failuresAreReportedInsteadOfDone()
    {
        QFETCH(QStringList, files);
        QFETCH(int, interval);
        QFETCH(QString, reason);
        QFETCH(QStringList, pieces);
        QTemporaryDir out;
        Window window;
        for (const QString &file : files)
            window.add(m_media.filePath(file));
        window.form.intervalMenu->setCurrentIndex(interval);
        window.form.outputFolderEdit->setText(out.path() + u'/');
        window.press();

        QCOMPARE(window.fakes.messages.informations.size(), 1);
        const QString summary = window.fakes.messages.informations.first();
        QVERIFY2(summary.startsWith("Not every piece was written") && summary.contains(reason),
                 qPrintable(summary));
        QCOMPARE(fixtures::filesIn(out.path()), pieces);
        QCOMPARE(window.form.progressBar->value(), 0);
        QCOMPARE(window.form.progressBar->text(), QString("Progress Bar"));
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!window.form.isBusy());
    }

    void checksComeBeforeAnyWork_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString noFolder =
            QStringLiteral("Folder does not exist. Please select another folder.");
        QTest::newRow("empty list") << false << ""
                                    << "No files added.";
        QTest::newRow("missing folder") << true << "/nonexistent/out/" << noFolder;
        QTest::newRow("empty folder text") << true << "" << noFolder;
        QTest::newRow("folder names a file") << true << "<file>" << noFolder;
    }

    void checksComeBeforeAnyWork()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir out;
        if (folder == "<file>")
            folder = m_media.filePath("tone.flac");
        else if (folder.isEmpty() && !withFile)
            folder = out.path();
        Window window;
        if (withFile)
            window.add(m_media.filePath("short.flac"));
        window.form.outputFolderEdit->setText(folder);
        // Twice: the first refusal leaves the command free for the next press.
        window.press();
        window.press();
        QCOMPARE(window.fakes.messages.informations, QStringList({message, message}));
        QCOMPARE(window.fakes.messages.reports, QStringList());
        QCOMPARE(fixtures::filesIn(out.path()), QStringList());
        QCOMPARE(fixtures::filesIn(m_media.path()), QStringList({"short.flac", "tone.flac"}));
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(window.form.progressBar->text(), QString("Progress Bar"));
    }

    void customTimeIsAskedForEveryFile()
    {
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("short.flac"));
        window.add(m_media.filePath("tone.flac"));
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X"
        window.form.outputFolderEdit->setText(out.path() + u'/');
        window.time.replies = {QString("0:02"), QString("0:10")};
        bool busyWhileAsking = true;
        int rowsDuringRun = 0;
        window.time.whileOpen = [&] {
            busyWhileAsking = busyWhileAsking && window.form.isBusy() &&
                              window.form.cursor().shape() == Qt::WaitCursor;
            // Commands that remove rows wait for the run: a press on the
            // disabled Clear List does nothing.
            QTest::mouseClick(window.form.clearListButton, Qt::LeftButton);
            rowsDuringRun = window.form.fileList()->count();
        };
        window.press();

        const QString prompt = QStringLiteral("Enter Time (Default = 2 hours)");
        QCOMPARE(window.time.prompts, QStringList({prompt, prompt}));
        QCOMPARE(window.time.defaults, QStringList({"120:00", "120:00"}));
        // The title names the file asked about.
        QCOMPARE(window.time.titles,
                 QStringList({"short.flac - Tessaline", "tone.flac - Tessaline"}));
        QVERIFY(busyWhileAsking);
        QCOMPARE(rowsDuringRun, 2);
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
        QCOMPARE(fixtures::filesIn(out.path()), QStringList({"short-0001.flac", "short-0002.flac",
                                                             "tone-0001.flac", "tone-0002.flac"}));
        QVERIFY(window.texts.contains("Processing: short.flac"));
        QVERIFY(window.texts.contains("Processing: tone.flac"));
        // 3 s, then 12 s: the bar moves with the audio done.
        QVERIFY(window.values.contains(20));
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
    }

    // The window's close button, and the signals that end a desktop program,
    // which close the window the same way.
    void closingDuringARunStopsTheTool_data()
    {
        QTest::addColumn<int>("signal"); // 0: the close button
        QTest::newRow("close button") << 0;
        QTest::newRow("Ctrl+C in the terminal") << int(SIGINT);
        QTest::newRow("session ends") << int(SIGTERM);
        QTest::newRow("terminal closed") << int(SIGHUP);
    }
    void closingDuringARunStopsTheTool()
    {
        QFETCH(int, signal);
        // A tool that starts its piece and then takes its time, so that the
        // window is closed while the piece is half written.
        QTemporaryDir tools;
        const QString marker = tools.filePath("started");
        const QString tool = tools.filePath("ffmpeg");
        QVERIFY(writeSlowTool(tool, marker));
        qputenv("TESSALINE_FFMPEG", tool.toUtf8());

        QTemporaryDir out;
        Window window;
        int ends = 0;
        window.form.setEndProgram([&] { ++ends; });
        closeOnStopSignals(window.form);
        window.add(m_slow.filePath("tone.wav"));
        window.form.outputFolderEdit->setText(out.path() + u'/');
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QFile::exists(marker)) {
                closer.stop();
                if (signal)
                    ::raise(signal);
                else
                    window.form.close();
            }
        });
        closer.start(10);
        QTest::mouseClick(window.form.splitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 30000);
        qunsetenv("TESSALINE_FFMPEG");

        QVERIFY(QFile::exists(marker));
        QVERIFY(!window.form.isSplitting());
        QVERIFY(!window.form.isVisible());
        QCOMPARE(fixtures::filesIn(out.path()), QStringList());
        QCOMPARE(childProcesses(), QStringList());
        QCOMPARE(window.fakes.messages.informations, QStringList());
    }

    // Closing the window while a FLAC file is being cut stops the cutter: the
    // program ends, the pieces already complete stay, nothing partial is left.
    void closingDuringACutStopsIt()
    {
        QTemporaryDir out;
        Window window;
        int ends = 0;
        window.form.setEndProgram([&] { ++ends; });
        window.add(m_slow.filePath("noise.flac"));
        window.form.intervalMenu->setCurrentIndex(0); // " Split Every 0:05"
        window.form.outputFolderEdit->setText(out.path() + u'/');
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!fixtures::filesIn(out.path()).isEmpty()) {
                closer.stop();
                window.form.close();
            }
        });
        closer.start(5);
        QTest::mouseClick(window.form.splitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 30000);
        QVERIFY(!window.form.isVisible());
        const QStringList left = fixtures::filesIn(out.path());
        QVERIFY2(left.size() < 60, "the cut ended before the window closed");
        for (const QString &name : left)
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QCOMPARE(window.fakes.messages.informations, QStringList());
    }

    // A stop signal that comes while the run waits on one of its boxes: with the
    // real boxes, which nobody answers once the window has gone.
    void closingWhileABoxIsOpenEndsTheProgram_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("box");
        QTest::newRow("time question") << 23 << "QInputDialog";
        QTest::newRow("closing message") << 0 << "QMessageBox";
    }
    void closingWhileABoxIsOpenEndsTheProgram()
    {
        QFETCH(int, interval);
        QFETCH(QString, box);
        QTemporaryDir out;
        Fakes fakes;
        QtMessageBoxes messages;
        QtInputBox input;
        PlatformServices services = fakes.services();
        services.messages = &messages;
        services.input = &input;
        MainWindow form(services, noAppearanceFiles());
        messages.setParent(&form);
        input.setParent(&form);
        form.startUp();
        form.show();
        int ends = 0;
        form.setEndProgram([&] { ++ends; });
        closeOnStopSignals(form);
        form.fileList()->add(m_media.filePath("short.flac"));
        form.intervalMenu->setCurrentIndex(interval);
        form.outputFolderEdit->setText(out.path() + u'/');

        QStringList seen;
        bool signalled = false;
        QPointer<QWidget> signalledBox;
        QElapsedTimer sinceClosed;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // The signal reaches the window through its event loop, and the
            // window dismisses the box through it in turn: either may come
            // after this timer's next tick. Give the box time to go.
            if (modal == signalledBox) {
                if (form.isVisible())
                    return;
                if (!sinceClosed.isValid())
                    sinceClosed.start();
                if (sinceClosed.elapsed() < 2000)
                    return;
            }
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (!signalled) {
                signalled = true;
                signalledBox = modal;
                ::raise(SIGTERM);
            } else {
                // Still open after the window closed: answer it, or the test waits for ever.
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
        });
        watcher.start(10);
        QTest::mouseClick(form.splitButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 30000);
        watcher.stop();

        QCOMPARE(seen, QStringList{box});
        QCOMPARE(ends, 1);
        QVERIFY(!form.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(childProcesses(), QStringList());
        if (interval == 23)
            QCOMPARE(fixtures::filesIn(out.path()), QStringList());
    }

    // Without a run, a stop signal is an ordinary close of the window: the
    // program then ends as its last window closes.
    void stopSignalWhileIdleClosesTheWindow()
    {
        Window window;
        int ends = 0;
        window.form.setEndProgram([&] { ++ends; });
        closeOnStopSignals(window.form);
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        ::raise(SIGTERM);
        QTRY_VERIFY(!window.form.isVisible());
        QCOMPARE(ends, 0);
        QCOMPARE(childProcesses(), QStringList());
    }

private:
    QTemporaryDir m_media;
    QTemporaryDir m_slow; // files only some tests use, kept out of m_media's listing
};

QTEST_MAIN(TestSplitWindow)
#include "test_split_window.moc"
