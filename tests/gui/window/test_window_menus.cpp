// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar, Help's windows, and the window as a screen reader and the
// keyboard meet it.

#include "main_window_fakes.h"

#include "core/list/file_list.h"
#include "gui/list/file_list_view.h"
#include "gui/window/help_windows.h"
#include "gui/window/progress_bar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Lists a menu's entries as their texts, ampersands included, with each separator as "---", so an
// expected list shows both the order and where the separators fall.
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

QString accessibleText(QWidget *widget, QAccessible::Text kind)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(kind) : QStringLiteral("<none>");
}

} // namespace

// Each test builds its own Fakes and MainWindow and calls startUp before anything else, so no
// window state carries from one test to the next.
class TestWindowMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one starts from forgotten settings rather than what
    // an earlier test left stored.
    void init() { forgetSettings(); }

    void menusHoldTheWindowsCommands()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // Three top-level entries on the bar, matching the File, Split and Help menus checked
        // below.
        QCOMPARE(window.menuBar->actions().size(), 3);
        QCOMPARE(
            entries(window.fileMenu),
            QStringList({"Add FLAC File(s)…", "Add All FLAC File(s) In Folder…", "---", "&Quit"}));
        QCOMPARE(window.quitAction->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(entries(window.splitMenu),
                 QStringList({"Start Splitting", "Lossless Copy (keep the input's frames)",
                              "Preview Cuts", "Cut at These Times…", "---", "Split &Options…"}));
        // Lossless Copy is a toggle, unlike the other Split entries, which run a command.
        QVERIFY(window.losslessCopyAction->isCheckable());
        // One action for the menu and the list's right-click menu: one owner of Ctrl+P.
        QCOMPARE(window.previewCutsAction, window.fileListView->previewAction());
        QCOMPARE(window.previewCutsAction->shortcut(), QKeySequence("Ctrl+P"));
        QCOMPARE(entries(window.helpMenu), QStringList({"&Manual", "&About Tessaline"}));
    }

    // The menu's entries run the buttons' commands.
    void menuEntriesRunTheCommands()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The fake file dialog answers with this list, so triggering Add FLAC File(s) adds exactly
        // one row without a real dialog.
        fakes.dialogs.files = {QStringLiteral("/music/a.flac")};
        window.addFilesAction->trigger();
        QCOMPARE(fakes.dialogs.fileDialogs, 1);
        QCOMPARE(window.fileList()->count(), 1);
        window.addFolderAction->trigger();
        // The folder command counts one prompt on the fakes.
        QCOMPARE(fakes.dialogs.prompts.size(), 1);
        // Start Splitting with a folder that does not exist: the run's own check.
        window.outputFolderEdit->setText(QStringLiteral("/nonexistent/out/"));
        window.splitAction->trigger();
        QCOMPARE(fakes.messages.informations.value(0),
                 QString("Folder does not exist. Please select another folder."));
        // Ctrl+Q must reach the Quit action; QTRY_VERIFY keeps processing events until the window
        // hides.
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!window.isVisible());
    }

    // Preview Cuts opens the preview of the selected row, and of none without one.
    void previewCutsOpensTheSelectedFile()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // Counts the open previews by their title prefix among all top-level widgets, since a
        // preview window has no parent to search from.
        const auto previews = [] {
            int count = 0;
            for (const QWidget *widget : QApplication::topLevelWidgets())
                count += widget->windowTitle().startsWith(QLatin1String("Preview Cuts - "));
            return count;
        };
        fakes.dialogs.files = {QStringLiteral("/music/Album.flac")};
        window.addFilesAction->trigger();
        // With no row selected, triggering Preview Cuts must open nothing.
        window.fileListView->clearSelection();
        window.previewCutsAction->trigger();
        QCOMPARE(previews(), 0);
        window.fileListView->selectionModel()->select(window.fileList()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        window.previewCutsAction->trigger();
        QCOMPARE(previews(), 1);
        // Deletes the preview opened above, so the keyboard check below counts only a window the
        // shortcut itself opens.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowTitle().startsWith(QLatin1String("Preview Cuts - "))) {
                QCOMPARE(widget->windowTitle(), QString("Preview Cuts - Album.flac"));
                delete widget;
            }
        // Ctrl+P in the list of a shown window reaches the one action, unambiguously.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fileListView->setFocus();
        QTest::keyClick(window.fileListView, Qt::Key_P, Qt::ControlModifier);
        // Exactly one preview proves the shortcut fired; Qt triggers nothing when two actions
        // share a shortcut in the same context.
        QTRY_COMPARE(previews(), 1);
    }

    void aboutTellsVersionsAndLicence()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.aboutAction->trigger();
        QCOMPARE(fakes.messages.informations.size(), 1);
        const QString text = fakes.messages.informations.first();
        // Each expected part is checked on its own; QVERIFY2 prints the missing part with the
        // whole text. The Qt part comes from qVersion at run time, and "libFLAC 1." pins only the
        // major version.
        for (const QString &part : QStringList{
                 QStringLiteral("Tessaline " TESSALINE_VERSION), QStringLiteral("GPL-3.0-or-later"),
                 QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
                 QStringLiteral("libFLAC 1."), QStringLiteral("MediaInfo "),
                 QStringLiteral("ffmpeg ")})
            QVERIFY2(text.contains(part), qPrintable(part + " in:\n" + text));
    }

    void manualIsShownReadably()
    {
        // A man page must come out as readable text: its words appear, its roff section macros do
        // not.
        ManualWindow page(QStringLiteral(TESSALINE_SOURCE_DIR "/data/man/tessaline.1"));
        QVERIFY(page.text().contains("Start Splitting"));
        QVERIFY(!page.text().contains(".SH"));
        ManualWindow readme(QStringLiteral(TESSALINE_SOURCE_DIR "/README.md"));
        QVERIFY(readme.text().startsWith("Tessaline")); // the heading, set as one
        // An empty path stands for a manual that cannot be found, and the window then says so
        // instead of staying blank.
        ManualWindow none{QString()};
        QVERIFY(none.text().contains("not installed"));

        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // The manual window is found as a child of the main window, and opening it must raise no
        // message through the fakes.
        window.manualAction->trigger();
        auto *shown = window.findChild<ManualWindow *>();
        QVERIFY(shown && shown->isVisible());
        QVERIFY(!shown->text().isEmpty());
        QVERIFY(fakes.messages.all().isEmpty());
    }

    // What a screen reader says of each control.
    void controlsHaveAccessibleNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // Each row pairs a control's objectName with the accessible name a screen reader should
        // announce for it.
        QTest::newRow("list") << "ListView1"
                              << "Files to split";
        QTest::newRow("bar") << "ProgressBar1"
                             << "Progress";
        QTest::newRow("...") << "PushButton6"
                             << "Choose output folder";
        QTest::newRow("output folder") << "Text1"
                                       << "Save Results To This Folder";
        QTest::newRow("Start Splitting") << "PushButton2"
                                         << "Start Splitting";
    }
    void controlsHaveAccessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Looked up by objectName; QVERIFY stops the test before a null widget is passed on.
        auto *widget = window.findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(accessibleText(widget, QAccessible::Name), name);
    }

    // A drop-down list's name is its current entry where the screen reader
    // asks AT-SPI (Qt's choice on Linux); its label comes through the
    // "labelled by" relation, which names the frame's title.
    void intervalMenuIsLabelledByItsFrame()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.intervalMenu->accessibleName(), QString("Split Frequency Options"));
        // relations(QAccessible::Label) gives pairs of the labelling interface and the relation;
        // the names of all labelling interfaces are collected and joined with '|' in the failure
        // message.
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(window.intervalMenu);
        QStringList labels;
        for (const auto &[label, relation] : menu->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QVERIFY2(labels.contains("Split Frequency Options"), qPrintable(labels.join('|')));
    }

    // The bar's description is the file at work, as its text shows it.
    void barDescribesTheFileAtWork()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No description before any work starts.
        QCOMPARE(accessibleText(window.progressBar, QAccessible::Description), QString());
        window.progressBar->setText(QStringLiteral("Processing: 01 Opening.flac"));
        QCOMPARE(accessibleText(window.progressBar, QAccessible::Description),
                 QString("Processing: 01 Opening.flac"));
        // Setting the bar back to its idle text "Progress Bar" empties the description again, so
        // only a file at work is described.
        window.progressBar->setText(QStringLiteral("Progress Bar"));
        QCOMPARE(accessibleText(window.progressBar, QAccessible::Description), QString());
    }

    // Tab with the keyboard, from the list on.
    void tabFollowsTheWork()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Activating the window makes focusWidget report the list instead of nothing.
        window.activateWindow();
        window.fileListView->setFocus();
        QStringList order;
        for (int i = 0; i < 10; ++i) {
            QWidget *focus = QApplication::focusWidget();
            order << (focus ? focus->objectName() : QString("<none>"));
            QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"ListView1", "PushButton1", "PushButton4", "Combo1", "Text1",
                                     "PushButton6", "PushButton2", "PushButton3", "PushButton5",
                                     "ListView1"}));
    }
};

// QTEST_MAIN builds a full widget application, which the window, its menus and its dialogs need.
QTEST_MAIN(TestWindowMenus)
#include "test_window_menus.moc"
