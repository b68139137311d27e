// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window_fakes.h"
#include "tree_maker.h"

#include "core/list/file_list.h"
#include "core/list/scan_runner.h"
#include "core/settings/application_title.h"
#include "core/settings/settings_store.h"
#include "gui/list/file_list_view.h"
#include "gui/window/main_window.h"
#include "gui/window/progress_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The location text that the tests expect after a report's own description when start-up cannot
// restore the interval; storedIntervalIsRestored appends it to the expected description and
// compares the whole report exactly.
const QString Report180 =
    QStringLiteral("\r\nin Quorvel2021/08/31.Form1.Form_Load at line 180\r\r"
                   "Please email screenshot of this message to support@tessaline.example");

// The default output folder when there is no Desktop folder: the home path with a trailing slash.
// It holds because init removes any Desktop folder before each test.
QString homeFolder()
{
    return QDir::homePath() + u'/';
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with no stored settings and no Desktop folder. Otherwise a value stored by
    // one test, or the folder made by defaultFolderIsTheDesktopWhenThereIsOne, would change the
    // next test's start-up.
    void init()
    {
        forgetSettings();
        QDir(QDir::homePath() + QStringLiteral("/Desktop")).removeRecursively();
    }

    // Before start-up, each read gives back only the default it was asked with, in text form (11
    // reads as "11"). Start-up then writes the interval index 11 and the home folder, and at that
    // point raises no message and opens no page.
    void firstStartStoresTheDefaults()
    {
        SettingsStore settings;
        QCOMPARE(settings.get("Snapshot", QString()), QString());
        QCOMPARE(settings.get("Combo1", 11), QString("11"));
        QCOMPARE(settings.get("LastFolder", QString()), QString());

        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();

        QCOMPARE(window.intervalMenu->currentIndex(), 11);
        QCOMPARE(window.intervalMenu->currentText(), QString(" Split Every 5:00"));
        QCOMPARE(window.outputFolderEdit->text(), homeFolder());
        QCOMPARE(storedValue("Combo1").toString(), QString("11"));
        QCOMPARE(storedValue("Text1").toString(), homeFolder());
        QCOMPARE(window.windowTitle(), QString("Tessaline"));
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(applicationTitle(), QString("Tessaline"));
        QCOMPARE(window.progressBar->text(), QString("Progress Bar"));
        QCOMPARE(window.progressBar->value(), 0);
        // On failure this prints every message the fakes collected, joined by '|', so the
        // unexpected one can be seen.
        QVERIFY2(fakes.messages.all().isEmpty(), qPrintable(fakes.messages.all().join('|')));
        QVERIFY(fakes.browser.opened.isEmpty());
    }

    // When the home folder has a Desktop folder, start-up prefers it to the home folder, with a
    // trailing slash, and stores that choice as Text1.
    void defaultFolderIsTheDesktopWhenThereIsOne()
    {
        const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
        QVERIFY(QDir().mkpath(desktop));
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QCOMPARE(window.outputFolderEdit->text(), desktop + u'/');
        QCOMPARE(storedValue("Text1").toString(), desktop + u'/');
    }

    // There are 24 entries. Index 11 is the 5:00 default that start-up picks, and index 23, "
    // Split Every X", is the entry that asks for a time when a split starts.
    void intervalMenuHasItsEntriesInOrder()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QStringList entries;
        for (int i = 0; i < window.intervalMenu->count(); ++i)
            entries << window.intervalMenu->itemText(i);
        const QStringList expected = {
            " Split Every 0:05",  " Split Every 0:10",  " Split Every 0:30",  " Split Every 1:00",
            " Split Every 1:30",  " Split Every 2:00",  " Split Every 2:30",  " Split Every 3:00",
            " Split Every 3:30",  " Split Every 4:00",  " Split Every 4:30",  " Split Every 5:00",
            " Split Every 10:00", " Split Every 15:00", " Split Every 20:00", " Split Every 25:00",
            " Split Every 30:00", " Split Every 35:00", " Split Every 40:00", " Split Every 45:00",
            " Split Every 50:00", " Split Every 55:00", " Split Every 60:00", " Split Every X"};
        QCOMPARE(entries, expected);
    }

    // Each row gives the text stored as Combo1, the index start-up should select, the report it
    // should raise, and what Combo1 holds afterwards. Indices past the 24 entries or below -1 are
    // out of range; non-numbers are a type mismatch. "40000" overflows, being past 32767, the most
    // a signed 16-bit value holds. Fractions round half to even, so 2.5 gives 2 and 3.5 gives 4,
    // and the rounded index is stored back. Failed rows select nothing (-1) and leave the stored
    // text as it was.
    void storedIntervalIsRestored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("report"); // description before the location, "" for none
        QTest::addColumn<QString>("storedAfter");

        QTest::newRow("custom entry") << "23" << 23 << ""
                                      << "23";
        QTest::newRow("first entry") << "0" << 0 << ""
                                     << "0";
        QTest::newRow("no selection") << "-1" << -1 << ""
                                      << "-1";
        QTest::newRow("beyond the menu") << "30" << -1 << "Invalid property value"
                                         << "30";
        QTest::newRow("below -1") << "-2" << -1 << "Invalid property value"
                                  << "-2";
        QTest::newRow("empty") << "" << -1 << "Type mismatch"
                               << "";
        QTest::newRow("letters") << "abc" << -1 << "Type mismatch"
                                 << "abc";
        QTest::newRow("beyond 16 bits") << "40000" << -1 << "Overflow"
                                        << "40000";
        QTest::newRow("half goes to even, down") << "2.5" << 2 << ""
                                                 << "2";
        QTest::newRow("half goes to even, up") << "3.5" << 4 << ""
                                               << "4";
        QTest::newRow("blanks around") << " 7 " << 7 << ""
                                       << "7";
    }

    // Text1 is stored as well so the test can show that start-up still restores the folder after
    // the interval fails.
    void storedIntervalIsRestored()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, report);
        QFETCH(QString, storedAfter);
        store("Combo1", stored);
        store("Text1", "/somewhere/out/");

        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();

        QCOMPARE(window.intervalMenu->currentIndex(), index);
        QCOMPARE(storedValue("Combo1").toString(), storedAfter);
        // Reports are compared as whole lists, so one extra report fails the test, just as a
        // missing one does.
        if (report.isEmpty())
            QCOMPARE(fakes.messages.reports, QStringList());
        else
            QCOMPARE(fakes.messages.reports, QStringList{report + Report180});
        // The start-up goes on after a failed restore of the interval.
        QCOMPARE(window.outputFolderEdit->text(), QString("/somewhere/out/"));
        // The time is asked when a split starts, never at start-up.
        QVERIFY(fakes.input.prompts.isEmpty());
    }

    // A stored empty folder is a choice of its own. Start-up keeps it empty and does not replace
    // it with the home or Desktop default, which it uses only when nothing is stored.
    void storedEmptyFolderStaysEmpty()
    {
        store("Text1", "");
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QCOMPARE(window.outputFolderEdit->text(), QString());
        QCOMPARE(storedValue("Text1"), QVariant(QString()));
    }

    // The settings path is made a folder before start-up and removed right after it, so later
    // tests can write settings again.
    void unwritableSettingsAreReported()
    {
        // A settings "file" that is a folder can be neither read nor written.
        QVERIFY(QDir().mkpath(settingsFile()));
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QDir().rmdir(settingsFile());

        const QStringList reports = fakes.messages.reports;
        auto reported = [&](int line) {
            return std::count_if(reports.begin(), reports.end(), [line](const QString &report) {
                return report.contains(QStringLiteral("Form1.Form_Load at line %1\r").arg(line));
            });
        };
        // The read failure and the write failure are reported once each, and the write failure
        // comes first.
        QCOMPARE(reported(180), 1);
        QCOMPARE(reported(182), 1);
        QVERIFY(reports.first().startsWith("Cannot write the settings file"));
        // The window still opens with the defaults.
        QCOMPARE(window.intervalMenu->currentIndex(), 11);
        QCOMPARE(window.outputFolderEdit->text(), homeFolder());
    }

    // Every change is written at once, with no save step. One Down key moves the index from 11 to
    // 12 and stores "12". Clearing stores an empty folder. Typing checks the stored text after
    // every single key, including the non-ASCII Ö.
    void everyChangeIsStored()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.intervalMenu->setFocus();
        QTest::keyClick(window.intervalMenu, Qt::Key_Down);
        QCOMPARE(window.intervalMenu->currentIndex(), 12);
        QCOMPARE(storedValue("Combo1").toString(), QString("12"));

        window.outputFolderEdit->clear();
        QCOMPARE(storedValue("Text1"), QVariant(QString()));
        window.outputFolderEdit->setFocus();
        const QString typed = QStringLiteral("/tmp/Öut");
        for (const QChar c : typed) {
            QTest::keyClicks(window.outputFolderEdit, QString(c));
            QCOMPARE(storedValue("Text1").toString(), window.outputFolderEdit->text());
        }
        QCOMPARE(storedValue("Text1").toString(), typed);
    }

    // The random value lies in [0, 1). The rows fit a draw of floor(value × 100) + 1: 0.059 gives
    // 6, 0.06 and 0.0699 give 7, and 0.07 gives 8. Only a draw of 7 opens the page.
    void homePageOpensOnADrawOfSeven_data()
    {
        QTest::addColumn<double>("random");
        QTest::addColumn<bool>("opened");
        QTest::newRow("draw 1") << 0.0 << false;
        QTest::newRow("draw 6") << 0.059 << false;
        QTest::newRow("draw 7, low") << 0.06 << true;
        QTest::newRow("draw 7, high") << 0.0699 << true;
        QTest::newRow("draw 8") << 0.07 << false;
        QTest::newRow("draw 100") << 0.9999 << false;
    }

    // The fake random source is set before construction so start-up's draw reads it. When the page
    // opens, exactly one address is opened, and it is the home page's.
    void homePageOpensOnADrawOfSeven()
    {
        QFETCH(double, random);
        QFETCH(bool, opened);
        Fakes fakes;
        fakes.random.value = random;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QCOMPARE(fakes.browser.opened.isEmpty(), !opened);
        if (opened) {
            QCOMPARE(fakes.browser.opened.size(), 1);
            QCOMPARE(fakes.browser.opened.first(), QUrl(QString::fromLatin1(HomePageAddress)));
            QVERIFY(fakes.browser.opened.first().isValid());
        }
    }

    // The window has a fixed size: 536 wide, and 425 tall plus the menu bar, since the bar sits
    // above the controls' area. The maximum equals the minimum, and there is no maximize button.
    // The centre check allows 8 pixels in Manhattan length, for the frame. The font is asked for
    // as bold 9-point Arial and is matched by Liberation Sans.
    void windowHasItsFixedLook()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The controls' area keeps its size; the menu bar comes on top of it.
        QVERIFY(window.menuBar->height() > 10);
        QCOMPARE(window.menuBar->geometry(), QRect(0, 0, 536, window.menuBar->height()));
        QCOMPARE(window.size(), QSize(536, 425 + window.menuBar->height()));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        // Opened in the middle of the screen; the window frame, unknown until
        // the window is shown, may move it by its width.
        const QPoint offCentre =
            window.frameGeometry().center() - window.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(window.autoFillBackground());
        QCOMPARE(window.font().family(), QString("Arial"));
        QVERIFY(window.font().bold());
        QCOMPARE(window.font().pointSizeF(), 9.0);
        // fonts-liberation stands in for Arial with the same metrics.
        QCOMPARE(QFontInfo(window.font()).family(), QString("Liberation Sans"));
        for (QGroupBox *frame : {window.intervalGroup, window.outputFolderGroup})
            QCOMPARE(frame->palette().color(QPalette::Window), QColor(Qt::white));
    }

    // Places are given in twips and turned into pixels by dividing by 15. ListView1 at (120, 120,
    // 7800, 2325), for example, becomes (8, 8, 520, 155), moved down by the menu bar's height.
    // Buttons use an 11.25-point font and other controls 9 points. The parent is the window
    // (Form1) or one of the two group boxes.
    void controlsHaveTheirPlaceAndCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<qreal>("pointSize");

        QTest::newRow("ListView1") << "ListView1"
                                   << "tessaline::FileListView"
                                   << "Form1"
                                   << "" << QRect(120, 120, 7800, 2325) << 9.0;
        QTest::newRow("ProgressBar1") << "ProgressBar1"
                                      << "tessaline::ProgressBar"
                                      << "Form1"
                                      << "Progress Bar" << QRect(120, 5850, 7800, 405) << 9.0;
        QTest::newRow("Frame1") << "Frame1"
                                << "QGroupBox"
                                << "Form1"
                                << "Split Frequency Options" << QRect(120, 3530, 7800, 800) << 9.0;
        QTest::newRow("Combo1") << "Combo1"
                                << "QComboBox"
                                << "Frame1"
                                << "" << QRect(240, 300, 7335, 345) << 9.0;
        QTest::newRow("PushButton1") << "PushButton1"
                                     << "QPushButton"
                                     << "Form1"
                                     << "Add FLAC File(s)" << QRect(120, 2550, 3840, 405) << 11.25;
        QTest::newRow("PushButton4")
            << "PushButton4"
            << "QPushButton"
            << "Form1"
            << "Add All FLAC File(s) In Folder" << QRect(4080, 2550, 3840, 405) << 11.25;
        QTest::newRow("PushButton2") << "PushButton2"
                                     << "QPushButton"
                                     << "Form1"
                                     << "Start Splitting" << QRect(120, 5325, 7800, 405) << 11.25;
        QTest::newRow("PushButton3") << "PushButton3"
                                     << "QPushButton"
                                     << "Form1"
                                     << "Clear List" << QRect(120, 3060, 3840, 405) << 11.25;
        QTest::newRow("PushButton5")
            << "PushButton5"
            << "QPushButton"
            << "Form1"
            << "Load Sample/Example Files" << QRect(4080, 3060, 3840, 405) << 11.25;
        QTest::newRow("Frame2") << "Frame2"
                                << "QGroupBox"
                                << "Form1"
                                << "Save Results To This Folder" << QRect(120, 4400, 7800, 810)
                                << 9.0;
        QTest::newRow("Text1") << "Text1"
                               << "QLineEdit"
                               << "Frame2"
                               << "" << QRect(240, 300, 6630, 345) << 9.0;
        QTest::newRow("PushButton6") << "PushButton6"
                                     << "QPushButton"
                                     << "Frame2"
                                     << "..." << QRect(6960, 300, 600, 345) << 11.25;
    }

    // Start-up is not called here, so the line edit shows its empty text from construction and no
    // stored value takes its place.
    void controlsHaveTheirPlaceAndCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(qreal, pointSize);
        forgetSettings();
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());

        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(QString(control->metaObject()->className()), kind);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // The controls on the window itself sit below the menu bar.
        const int top = parent == "Form1" ? window.menuBar->height() : 0;
        QVERIFY(window.menuBar->height() > 10);
        // Integer division drops remainders: Frame1's top of 3530 twips becomes 235 pixels. Only
        // controls on Form1 are moved down by the menu bar, since a group box places its children
        // from its own corner.
        QCOMPARE(control->geometry(), QRect(twips.x() / 15, twips.y() / 15 + top,
                                            twips.width() / 15, twips.height() / 15));
        QCOMPARE(control->font().family(), QString("Arial"));
        QVERIFY(control->font().bold());
        QCOMPARE(control->font().pointSizeF(), pointSize);
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), caption);
            // White where the desktop's button text reads on white (a light desktop here).
            QCOMPARE(button->palette().color(QPalette::Button), QColor(Qt::white));
        } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
            QCOMPARE(frame->title(), caption);
        } else if (auto *bar = qobject_cast<ProgressBar *>(control)) {
            QCOMPARE(bar->text(), caption);
            QVERIFY(bar->isTextVisible());
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
        } else if (auto *text = qobject_cast<QLineEdit *>(control)) {
            QCOMPARE(text->text(), caption); // empty until the start-up restores it
        }
        // Each object name belongs to the member the program uses.
        const QHash<QString, QWidget *> members = {
            {"ListView1", window.fileListView},        {"ProgressBar1", window.progressBar},
            {"Frame1", window.intervalGroup},          {"Combo1", window.intervalMenu},
            {"PushButton1", window.addFilesButton},    {"PushButton2", window.splitButton},
            {"PushButton3", window.clearListButton},   {"PushButton4", window.addFolderButton},
            {"PushButton5", window.loadSamplesButton}, {"Frame2", window.outputFolderGroup},
            {"Text1", window.outputFolderEdit},        {"PushButton6", window.chooseFolderButton}};
        // Ties the object name the geometry was checked under to the public member the program
        // uses, so a member wired to the wrong widget fails here.
        QCOMPARE(members.value(name), control);
    }

    // Starting at the list view, the test follows the focus chain nine times and records each
    // control it lands on. Widgets with no object name, or with no tab focus, are passed over,
    // such as the inner parts of composite controls.
    void tabVisitsTheControlsInOrder()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList order;
        QWidget *widget = window.fileListView;
        for (int i = 0; i < 9; ++i) {
            order << widget->objectName();
            widget = widget->nextInFocusChain();
            // This loop moves on until it reaches a named control that takes tab focus. It relies
            // on the chain holding at least one such control.
            while (widget->objectName().isEmpty() || !(widget->focusPolicy() & Qt::TabFocus))
                widget = widget->nextInFocusChain();
        }
        // The order of the work: files, interval, folder, start; then the rest.
        QCOMPARE(order, QStringList({"ListView1", "PushButton1", "PushButton4", "Combo1", "Text1",
                                     "PushButton6", "PushButton2", "PushButton3", "PushButton5"}));
    }

    // A name with no blank stays whole, even past 40 characters. Otherwise the title ends before
    // the name's last word. The fifty-character name loses two words, ending at exactly 40
    // characters.
    void applicationTitleCutsAtTheLastBlank_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("title");
        QTest::newRow("one word") << "Tessaline"
                                  << "Tessaline";
        QTest::newRow("three words") << "Tessaline Flac Splitter"
                                     << "Tessaline Flac";
        QTest::newRow("two words") << "Tessaline Pro"
                                   << "Tessaline";
        QTest::newRow("fifty characters in six words")
            << "Tessaline Lossless Audio Splitter Deluxe Edition X"
            << "Tessaline Lossless Audio Splitter Deluxe";
        QTest::newRow("one word longer than 40") << "TessalineTessalineTessalineTessalineTessaline"
                                                 << "TessalineTessalineTessalineTessalineTessaline";
    }

    void applicationTitleCutsAtTheLastBlank()
    {
        QFETCH(QString, product);
        QFETCH(QString, title);
        QCOMPARE(applicationTitleFrom(product), title);
    }

    // init cleared the settings, so this start-up is a first start and records a Snapshot. Loading
    // the samples fills the list from the Samples folder beside the program, and clearing empties
    // it. The add-files button opens one file dialog, and the add-folder button asks one prompt
    // through the fake dialogs. None of these steps raises a report.
    void buttonsRunTheirCommands()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FileList *list = window.fileList();

        // The first start recorded the samples shipped beside the program.
        QVERIFY(!storedValue("Snapshot").toString().isEmpty());
        QTest::mouseClick(window.loadSamplesButton, Qt::LeftButton);
        QVERIFY(list->count() > 0);
        QVERIFY(list->pathAt(1).startsWith(QStringLiteral(TESSALINE_BIN_DIR "/Samples/")));

        QTest::mouseClick(window.clearListButton, Qt::LeftButton);
        QCOMPARE(list->count(), 0);

        QTest::mouseClick(window.addFilesButton, Qt::LeftButton);
        QCOMPARE(fakes.dialogs.fileDialogs, 1);
        QTest::mouseClick(window.addFolderButton, Qt::LeftButton);
        QCOMPARE(fakes.dialogs.prompts.size(), 1);
        QCOMPARE(fakes.messages.reports, QStringList());
    }

    // Enter and Return press the focused button as Space does; a held key
    // presses once, and other keys press nothing.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("presses");
        for (const char *button : {"PushButton1", "PushButton4", "PushButton2", "PushButton3",
                                   "PushButton5", "PushButton6"}) {
            QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return) << 0 << false << 1;
            QTest::addRow("%s, Enter", button)
                << button << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1;
            QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space) << 0 << false << 1;
        }
        QTest::newRow("Return held down") << "PushButton3" << int(Qt::Key_Return) << 0 << true << 1;
        QTest::newRow("Ctrl+Return")
            << "PushButton3" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::newRow("a letter") << "PushButton3" << int(Qt::Key_A) << 0 << false << 0;
    }

    // Focus and key events need the window to be the active one, so the test activates it and
    // waits for that before focusing the button.
    void keysPressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, held);
        QFETCH(int, presses);
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *pushButton = window.findChild<QPushButton *>(button);
        QVERIFY(pushButton);
        pushButton->setFocus(Qt::TabFocusReason);
        QVERIFY(pushButton->hasFocus());
        QSignalSpy clicks(pushButton, &QAbstractButton::clicked);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        // The held case sends raw events, because QTest::keyClick cannot mark a press as
        // auto-repeat. The fifth constructor argument sets that mark on every press after the
        // first.
        if (held) {
            for (int i = 0; i < 4; ++i) {
                QKeyEvent press(QEvent::KeyPress, key, mods, QString(), i > 0);
                QApplication::sendEvent(pushButton, &press);
            }
            QKeyEvent release(QEvent::KeyRelease, key, mods);
            QApplication::sendEvent(pushButton, &release);
        } else {
            QTest::keyClick(pushButton, Qt::Key(key), mods);
        }
        QCOMPARE(clicks.count(), presses);
        QCOMPARE(fakes.messages.reports, QStringList());
    }

    // The file dialog opens in the folder of the last pick, also after a
    // restart; a cancelled dialog keeps it.
    void addFilesDialogOpensWhereTheLastPickWas()
    {
        // A dialog that records the start folder of each request and then returns the files set in
        // `files`. It outlives both windows, so its record covers the restart.
        struct Dialogs : FakeDialogs
        {
            QStringList starts;
            QStringList openFileNamesIn(QWidget *parent, const QString &title,
                                        const QString &filter, const QString &start) override
            {
                starts << start;
                return openFileNames(parent, title, filter);
            }
        };
        QTemporaryDir music;
        const QString album = music.filePath("Album");
        Dialogs dialogs;
        {
            Fakes fakes;
            PlatformServices services = fakes.services();
            services.dialogs = &dialogs;
            MainWindow window(services, noAppearanceFiles());
            window.startUp();
            window.show();
            // The paths are only returned by the fake dialog, so the Album folder never has to
            // exist on disk.
            dialogs.files = QStringList{album + "/1.flac", album + "/2.flac"};
            QTest::mouseClick(window.addFilesButton, Qt::LeftButton);
            dialogs.files.clear(); // cancelled
            QTest::mouseClick(window.addFilesButton, Qt::LeftButton);
            QCOMPARE(window.fileList()->count(), 2);
            QCOMPARE(fakes.messages.reports, QStringList());
        }
        Fakes fakes;
        PlatformServices services = fakes.services();
        services.dialogs = &dialogs;
        MainWindow restarted(services, noAppearanceFiles());
        restarted.startUp();
        restarted.show();
        QTest::mouseClick(restarted.addFilesButton, Qt::LeftButton);
        // The first request starts nowhere, since nothing is stored yet. The cancelled one and the
        // one after the restart both start in the folder of the first pick.
        QCOMPARE(dialogs.starts, QStringList({QString(), album, album}));
        QCOMPARE(storedValue("LastFileFolder").toString(), album);
        // The folder chooser keeps its own.
        QCOMPARE(storedValue("LastFolder"), QVariant());
    }

    // These texts contain %p, %v, %m, %% and markup, which a plain QProgressBar format would
    // substitute; each is expected back character for character.
    void progressTextIsShownAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("percent p") << "Processing: 100%p take.flac";
        QTest::newRow("value and maximum") << "Processing: %v of %m.flac";
        QTest::newRow("double percent") << "Processing: 50%%.flac";
        QTest::newRow("markup") << "Processing: <b>loud</b>.flac";
    }

    // The value is set before and after the text, so the test shows that a value change neither
    // rewrites nor reformats the text.
    void progressTextIsShownAsWritten()
    {
        QFETCH(QString, text);
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.progressBar->setValue(40);
        window.progressBar->setText(text);
        // The bar paints what text() gives.
        QCOMPARE(window.progressBar->text(), text);
        window.progressBar->setValue(0);
        QCOMPARE(window.progressBar->text(), text);
    }

    // Taking a dropped folder is a command like the others: closing the window
    // during its scan ends the program there and then.
    void closingDuringADropEndsTheProgram()
    {
        // Makes 200 folders of 100 files, 20000 in all. Dropped eight times over, this gives a
        // scan of 160000 paths.
        QTemporaryDir dir;
        QStringList entries;
        for (int folder = 0; folder < 200; ++folder)
            for (int file = 0; file < 100; ++file)
                entries << QStringLiteral("f%1/t%2.flac").arg(folder).arg(file);
        QVERIFY(makeTree(dir.path(), entries));
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        int ends = 0;
        // The end-program hook is replaced by a counter, so the test can see the program would end
        // without the test process ending.
        window.setEndProgram([&] { ++ends; });
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool closedDuringDrop = false;
        // The zero timer fires only when the scan lets the event loop run. It records whether a
        // scan was under way at that moment, then closes the window.
        QTimer::singleShot(0, &window, [&] {
            closedDuringDrop = window.context().scans->isScanning();
            window.close();
        });
        QMimeData data;
        // Dropped eight times over: a scan long enough to let the window handle
        // its events on the way.
        data.setUrls(QList<QUrl>(8, QUrl::fromLocalFile(dir.path())));
        QWidget *list = window.fileListView->viewport();
        // The drag-enter comes first so the list accepts the drop that follows. sendEvent is
        // synchronous, so the drop returns only after the scan ends or the close has ended it.
        QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(list, &enter);
        QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &drop);
        QVERIFY(closedDuringDrop);
        // The end hook runs exactly once, from the close made during the scan.
        QCOMPARE(ends, 1);
    }

    // With no scan or run under way, closing succeeds and does not call the end hook. It also
    // leaves the stored folder as it was, since nothing is written on close.
    void closingWhileIdleIsAnOrdinaryClose()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        int ends = 0;
        window.setEndProgram([&] { ++ends; });
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Reads the stored folder only if the settings file exists, so a missing file compares as
        // an empty folder.
        const QString before =
            QFile(settingsFile()).exists() ? storedValue("Text1").toString() : "";
        QVERIFY(window.close());
        QCOMPARE(ends, 0);
        QCOMPARE(storedValue("Text1").toString(), before);
    }
};

// Builds the test program's main, which makes the application object and runs each private slot in
// order, with init before every test.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
