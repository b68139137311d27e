// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping a run from the window: the time box's Cancel, a time it cannot
// use, and "Stop Splitting"; the controls a run ignores shown disabled.

#include "split_window.h"

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "gui/window/typed_time.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <utility>

using namespace tessaline;
using namespace tessaline::test;

class TestStopRun : public QObject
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

    // Files added while the run is at work are split in the same run: it goes
    // on to the end of the list as it stands when it gets there.
    void filesAddedDuringARunAreSplit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Add FLAC File(s)") << "dialog";
        QTest::newRow("File > Add FLAC File(s)") << "menu";
        QTest::newRow("drop") << "drop";
    }
    void filesAddedDuringARunAreSplit()
    {
        QFETCH(QString, how);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("short.flac"));
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X": asked per file
        window.form.outputFolderEdit->setText(out.path() + u'/');
        window.time.replies = {QString("0:02"), QString("0:05")};
        const QString added = m_media.filePath("tone.flac");
        window.fakes.dialogs.files = {added};
        bool addedOnce = false;
        window.time.whileOpen = [&] {
            if (std::exchange(addedOnce, true))
                return;
            if (how == "dialog")
                QTest::mouseClick(window.form.addFilesButton, Qt::LeftButton);
            else if (how == "menu")
                window.form.addFilesAction->trigger();
            else
                window.form.fileList()->add(added);
        };
        window.press();

        QCOMPARE(window.form.fileList()->count(), 2);
        QCOMPARE(window.time.prompts.size(), 2);
        QCOMPARE(fixtures::filesIn(out.path()),
                 QStringList({"short-0001.flac", "short-0002.flac", "tone-0001.flac",
                              "tone-0002.flac", "tone-0003.flac"}));
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
    }

    // The closing message comes when the window behind it is ready for the
    // next run: "Start Splitting", its controls enabled, the arrow pointer.
    void closingMessageFindsTheWindowReady_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("time"); // the typed time; none: a cancel
        QTest::addColumn<QString>("message");
        QTest::newRow("Done.") << "short.flac"
                               << "0:02"
                               << "Done.";
        QTest::newRow("Stopped") << "short.flac" << QString() << "Stopped: 0 pieces were written.";
        QTest::newRow("a failure") << "missing.flac"
                                   << "0:02"
                                   << "Not every piece was written";
    }
    void closingMessageFindsTheWindowReady()
    {
        QFETCH(QString, file);
        QFETCH(QString, time);
        QFETCH(QString, message);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath(file));
        window.form.intervalMenu->setCurrentIndex(23);
        window.form.outputFolderEdit->setText(out.path() + u'/');
        if (!time.isNull())
            window.time.replies = {time};
        QStringList seen;
        window.fakes.messages.onInformation = [&] {
            if (!window.fakes.messages.informations.last().startsWith(message))
                return;
            seen << window.form.splitButton->text() << window.form.splitAction->text();
            for (QWidget *control : {static_cast<QWidget *>(window.form.clearListButton),
                                     static_cast<QWidget *>(window.form.loadSamplesButton),
                                     static_cast<QWidget *>(window.form.intervalMenu),
                                     static_cast<QWidget *>(window.form.outputFolderEdit),
                                     static_cast<QWidget *>(window.form.chooseFolderButton)})
                seen << (control->isEnabled() ? "enabled" : control->objectName());
            seen << (window.form.cursor().shape() == Qt::ArrowCursor ? "arrow" : "busy");
        };
        window.press();
        QVERIFY2(!seen.isEmpty(), qPrintable(window.fakes.messages.informations.join('|')));
        QCOMPARE(seen, QStringList({"Start Splitting", "Start Splitting", "enabled", "enabled",
                                    "enabled", "enabled", "enabled", "arrow"}));
    }

    // A typo in the time is no program fault: one plain sentence, then the
    // box again with the typed text in it, until a usable time comes.
    void unusableTimeIsAskedAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("nothing") << "";
        QTest::newRow("zero") << "0:00";
        QTest::newRow("no colon") << "90";
        QTest::newRow("seconds not a number") << "1:x5";
        QTest::newRow("negative") << "-1:00";
    }
    void unusableTimeIsAskedAgain()
    {
        QFETCH(QString, typed);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("short.flac"));
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X"
        window.form.outputFolderEdit->setText(out.path() + u'/');
        window.time.replies = {typed, typed, QString("0:02")};
        window.press();

        QCOMPARE(window.time.defaults, QStringList({"120:00", typed, typed}));
        QCOMPARE(window.time.titles, QStringList(3, "short.flac - Tessaline"));
        const QString again = QString::fromLatin1(UnusableTimeMessage);
        QCOMPARE(window.fakes.messages.informations, QStringList({again, again, "Done."}));
        QCOMPARE(window.fakes.messages.reports, QStringList());
        QCOMPARE(fixtures::filesIn(out.path()),
                 QStringList({"short-0001.flac", "short-0002.flac"}));
    }

    // Cancel in the time box stops the run there: the files before keep
    // their pieces, no later file is split, and the closing message says so.
    void cancellingTheTimeStopsTheRun_data()
    {
        QTest::addColumn<int>("answered"); // files given a time before the cancel
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("at the first file") << 0 << QStringList();
        QTest::newRow("at the second file")
            << 1 << QStringList({"short-0001.flac", "short-0002.flac"});
    }
    void cancellingTheTimeStopsTheRun()
    {
        QFETCH(int, answered);
        QFETCH(QStringList, pieces);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("short.flac"));
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("tone.flac"));
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X"
        window.form.outputFolderEdit->setText(out.path() + u'/');
        for (int i = 0; i < answered; ++i)
            window.time.replies << QString("0:02");
        window.press();

        QCOMPARE(window.time.prompts.size(), answered + 1);
        QCOMPARE(fixtures::filesIn(out.path()), pieces);
        QCOMPARE(
            window.fakes.messages.informations,
            QStringList{QStringLiteral("Stopped: %1 pieces were written.").arg(pieces.size())});
        QCOMPARE(window.fakes.messages.reports, QStringList());
        QCOMPARE(window.form.splitButton->text(), QString("Start Splitting"));
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(window.form.progressBar->text(), QString("Progress Bar"));
        QCOMPARE(window.form.fileList()->count(), 3);
    }

    // During a run the controls it would ignore are disabled and "Start
    // Splitting" reads "Stop Splitting"; afterwards all is as before.
    void controlsDuringARun_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("enabledDuringRun");
        QTest::newRow("Clear List") << "PushButton3" << false;
        QTest::newRow("interval menu") << "Combo1" << false;
        QTest::newRow("output folder") << "Text1" << false;
        QTest::newRow("output folder ...") << "PushButton6" << false;
        QTest::newRow("Stop Splitting") << "PushButton2" << true;
        QTest::newRow("Add FLAC File(s)") << "PushButton1" << true;
        QTest::newRow("Add All FLAC File(s) In Folder") << "PushButton4" << true;
        // Loading the samples changes the interval: it waits like Clear List.
        QTest::newRow("Load Sample/Example Files") << "PushButton5" << false;
        QTest::newRow("list (drops add files)") << "ListView1" << true;
    }
    void controlsDuringARun()
    {
        QFETCH(QString, control);
        QFETCH(bool, enabledDuringRun);
        QTemporaryDir out;
        Window window;
        auto *widget = window.form.findChild<QWidget *>(control);
        QVERIFY(widget);
        window.add(m_media.filePath("short.flac"));
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X": the box waits in the run
        window.form.outputFolderEdit->setText(out.path() + u'/');
        window.time.replies = {QString("0:02")};
        bool enabled = !enabledDuringRun;
        QString caption;
        window.time.whileOpen = [&] {
            enabled = widget->isEnabled();
            caption = window.form.splitButton->text();
        };
        QVERIFY(widget->isEnabled());
        window.press();

        QCOMPARE(enabled, enabledDuringRun);
        QCOMPARE(caption, QString("Stop Splitting"));
        QVERIFY(widget->isEnabled());
        QCOMPARE(window.form.splitButton->text(), QString("Start Splitting"));
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
    }

    // "Stop Splitting" stops the run at once: the cutter or the tool stopped,
    // the half-written piece removed, the pieces already written kept.
    void stopButtonStopsTheRun_data()
    {
        QTest::addColumn<bool>("cutter"); // false: a tool that takes its time
        QTest::newRow("FLAC cut in the program") << true;
        QTest::newRow("other audio through the tool") << false;
    }
    void stopButtonStopsTheRun()
    {
        QFETCH(bool, cutter);
        QTemporaryDir tools;
        const QString marker = tools.filePath("started");
        if (!cutter) {
            const QString tool = tools.filePath("ffmpeg");
            QVERIFY(writeSlowTool(tool, marker));
            qputenv("TESSALINE_FFMPEG", tool.toUtf8());
        }
        QTemporaryDir out;
        Window window;
        window.add(m_slow.filePath(cutter ? "noise.flac" : "tone.wav"));
        window.add(m_media.filePath("short.flac"));   // never reached
        window.form.intervalMenu->setCurrentIndex(0); // " Split Every 0:05"
        window.form.outputFolderEdit->setText(out.path() + u'/');
        QString caption;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            const bool underWay =
                cutter ? !fixtures::filesIn(out.path()).isEmpty() : QFile::exists(marker);
            if (underWay) {
                stopper.stop();
                caption = window.form.splitButton->text();
                QTest::mouseClick(window.form.splitButton, Qt::LeftButton);
            }
        });
        stopper.start(5);
        window.press();
        stopper.stop();
        qunsetenv("TESSALINE_FFMPEG");

        QCOMPARE(caption, QString("Stop Splitting"));
        const QStringList left = fixtures::filesIn(out.path());
        QVERIFY2(left.size() < 60, "the run ended before the stop");
        for (const QString &name : left) {
            QVERIFY2(name.startsWith("noise-"), qPrintable(name));
            const fixtures::Decoded piece = fixtures::decodeFlac(out.filePath(name));
            QVERIFY2(piece.ok && piece.md5Ok && piece.length() == 5ull * piece.rate,
                     qPrintable(name));
        }
        const QString written = left.size() == 1
                                    ? QStringLiteral("1 piece was written.")
                                    : QStringLiteral("%1 pieces were written.").arg(left.size());
        QCOMPARE(window.fakes.messages.informations, QStringList{"Stopped: " + written});
        QCOMPARE(window.fakes.messages.reports, QStringList());
        QCOMPARE(window.form.splitButton->text(), QString("Start Splitting"));
        QVERIFY(window.form.clearListButton->isEnabled());
        QCOMPARE(window.form.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(childProcesses(), QStringList());

        // The button starts the next run as before.
        window.form.intervalMenu->setCurrentIndex(1); // " Split Every 0:10"
        window.form.fileList()->clear();
        window.add(m_media.filePath("short.flac"));
        window.press();
        QVERIFY(fixtures::filesIn(out.path()).contains("short-0001.flac"));
        QCOMPARE(window.fakes.messages.informations.last(), QString("Done."));
    }

private:
    QTemporaryDir m_media;
    QTemporaryDir m_slow; // files only some tests use, kept out of m_media's listing
};

QTEST_MAIN(TestStopRun)
#include "test_stop_run.moc"
