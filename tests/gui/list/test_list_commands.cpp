// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/folder_chooser.h"
#include "gui/list/list_commands.h"
#include "gui/services/qt_file_dialogs.h"
#include "list_fakes.h"
#include "settings_file.h"
#include "tree_maker.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <sys/stat.h>

using namespace tessaline;
using tessaline::test::forgetSettings;
using tessaline::test::settingsFile;

namespace {

// The exact title the list command must give its file dialog; the fake-dialog test and both
// real-dialog tests compare against it.
const QString DialogTitle = "Add File(s) - Use Ctrl & Shift to select multiple files";

// Answers the next modal file dialog the way a user would, once it is open.
void whenDialogOpens(std::function<void(QFileDialog *)> answer)
{
    // The timer has no parent and lives on the heap because this function returns before the
    // dialog opens. The caller then blocks inside the dialog's own event loop, and that loop keeps
    // firing this 10 ms timer.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Until a visible modal QFileDialog exists, each tick does nothing. This covers the gap
        // between registering the answer and the dialog appearing.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer stops before the answer runs, so each registration answers exactly one dialog.
        poll->stop();
        // deleteLater is used rather than delete because the timer is still inside its own timeout
        // signal here.
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(10);
}

void typeAndAccept(QFileDialog *dialog, const QString &text)
{
    // This looks for the object name Qt gives the file-name field of its own dialog. If the field
    // is missing, QVERIFY returns from this helper early and the dialog stays open.
    auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(edit);
    // The text may be one quoted name or several quoted names separated by spaces, as a user would
    // type them.
    edit->setText(text);
    static_cast<QDialog *>(dialog)->accept(); // what the Open button does
}

} // namespace

class TestListCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    // Each call makes a new numbered subfolder, for example the third call gives <tmp>/cmd_3. No
    // data row or test then sees another one's files.
    QString fresh()
    {
        const QString path = m_dir.path() + "/cmd_" + QString::number(++m_count);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Settings are cleared before every test function and every data row, so a LastFolder saved by
    // one case cannot change where the next one opens.
    void init() { forgetSettings(); }

    void addByDialog_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("expected");

        // Cancelling returns an empty list, and that must add no row and no message.
        QTest::newRow("cancel") << QStringList{} << QStringList{};
        // A double slash inside a path is kept as returned; only the leading double slash in the
        // root case below is reduced.
        QTest::newRow("one file exactly as returned")
            << QStringList{"/music//odd/a.flac"} << QStringList{"/music//odd/a.flac"};
        QTest::newRow("several files in the order returned")
            << QStringList{"/m/c.flac", "/m/a.flac", "/m/b.flac"}
            << QStringList{"/m/c.flac", "/m/a.flac", "/m/b.flac"};
        // "//a.flac" must become "/a.flac", so a root pick gains no extra slash.
        QTest::newRow("several files at the root, one slash")
            << QStringList{"//a.flac", "//b.flac"} << QStringList{"/a.flac", "/b.flac"};
        // The same file picked twice gives two rows; the command does not remove duplicates.
        QTest::newRow("one file picked twice")
            << QStringList{"/m/a.flac", "/m/a.flac"} << QStringList{"/m/a.flac", "/m/a.flac"};
    }
    void addByDialog()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, expected);
        ListFixture f;
        f.list.add("/earlier.flac");
        // The command runs even while busy. The empty changes list checked below shows it never
        // touches the pointer.
        f.busy.busy = true; // also during a split run
        f.dialogs.files = picked;
        addFilesByDialog(f.context);
        // Picked rows go after the rows already there, in the order the dialog gave them.
        QCOMPARE(f.rows(), QStringList{"/earlier.flac"} + expected);
        QCOMPARE(f.dialogs.titles, QStringList{DialogTitle});
        QCOMPARE(f.dialogs.filters, QStringList{"FLAC Files (*.flac)"});
        QVERIFY(f.messages.all().isEmpty());
        QVERIFY(f.busy.changes.isEmpty());
    }

    void dialogFailureReported()
    {
        ListFixture f;
        f.dialogs.failure = "The dialog could not open";
        addFilesByDialog(f.context);
        QCOMPARE(f.list.count(), 0);
        QCOMPARE(f.messages.reports.size(), 1);
        // A dialog failure becomes exactly one report. The report starts with the failure text and
        // is followed by a location line, and no row is added.
        QVERIFY(f.messages.reports.first().startsWith(
            "The dialog could not open\r\nin Quorvel2021/08/31.Form1.PushButton1_Click at line "));
    }

    // The real dialog, as the window shows it, answered by typing.
    void realFileDialog_data()
    {
        QTest::addColumn<QString>("typed"); // "" cancels
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("cancel") << "" << QStringList{};
        // Expected names are relative to the tree; under(root, ...) makes them absolute for the
        // comparison.
        QTest::newRow("one file") << "\"b.flac\"" << QStringList{"b.flac"};
        QTest::newRow("several files")
            << "\"a.flac\" \"c.flac\"" << QStringList{"a.flac", "c.flac"};
    }
    void realFileDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        const QString root = fresh();
        QVERIFY(makeTree(root, {"a.flac", "b.flac", "c.flac", "d.wav"}));
        QtFileDialogs dialogs(false);
        ListFixture f;
        // Only this context uses the real dialog service; the rest of the fixture stays fake.
        f.context.services.dialogs = &dialogs;
        f.view.show();
        QString title;
        QStringList filters;
        // The answer must be registered before addFilesByDialog, because that call returns only
        // after the lambda has closed the dialog.
        whenDialogOpens([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            // Moving the dialog into the fresh tree makes the relative names typed below resolve
            // inside it.
            dialog->setDirectory(root);
            if (typed.isEmpty())
                dialog->reject();
            else
                typeAndAccept(dialog, typed);
        });
        addFilesByDialog(f.context);
        QCOMPARE(title, DialogTitle);
        QCOMPARE(filters, QStringList{"FLAC Files (*.flac)"});
        QCOMPARE(f.rows(), under(root, expected));
    }

    void realFolderChooser_data()
    {
        QTest::addColumn<QString>("start");   // relative to the tree; "" for none
        QTest::addColumn<QString>("opensOn"); // relative to the tree; "~" for home
        QTest::addColumn<QString>("typed");   // "" cancels
        QTest::addColumn<QString>("expected");
        // "." starts and opens the chooser on the tree root itself.
        QTest::newRow("cancel") << "."
                                << "."
                                << ""
                                << "";
        QTest::newRow("a folder") << "."
                                  << "."
                                  << "Album"
                                  << "Album";
        // Typing "/" picks the filesystem root, which inTree leaves unchanged.
        QTest::newRow("the root") << "."
                                  << "."
                                  << "/"
                                  << "/";
        // An empty start folder must make the chooser open on the home folder.
        QTest::newRow("no start folder: home") << ""
                                               << "~"
                                               << "Album"
                                               << "Album";
        // Both "gone" and "deeper" do not exist, yet the chooser must open on Album, the nearest
        // folder that does exist.
        QTest::newRow("vanished start folder: the folder above it") << "Album/gone/deeper"
                                                                    << "Album"
                                                                    << ""
                                                                    << "";
    }
    void realFolderChooser()
    {
        QFETCH(QString, start);
        QFETCH(QString, opensOn);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString root = fresh();
        QVERIFY(makeTree(root, {"Album/a.flac"}));
        // inTree leaves empty and absolute paths unchanged, turns "." into root, and joins
        // anything else under root. For example "Album" gives root + "/Album" and "/" stays "/".
        const auto inTree = [&](const QString &path) {
            return path.isEmpty() || path.startsWith(u'/') ? path
                   : path == "."                           ? root
                                                           : root + u'/' + path;
        };
        QtFileDialogs dialogs(false);
        QString shownFolder, title;
        whenDialogOpens([&](QFileDialog *dialog) {
            shownFolder = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            if (typed.isEmpty())
                dialog->reject();
            else
                typeAndAccept(dialog, inTree(typed));
        });
        const QString chosen =
            folderChooser(dialogs, nullptr, "Please select folder:", inTree(start));
        // shownFolder is read when the dialog opens, so this checks the starting folder separately
        // from the result.
        QCOMPARE(shownFolder, opensOn == "~" ? QDir::homePath() : inTree(opensOn));
        QCOMPARE(title, QString("Please select folder:"));
        QCOMPARE(chosen, inTree(expected));
    }

    // Before any pick the file dialog opens at home, not in whatever folder
    // the program was started from; then where the last pick was made.
    void fileDialogOpensWhereLastPickWas()
    {
        const QString root = fresh();
        QVERIFY(makeTree(root, {"Disc 1/a.flac", "Disc 2/b.flac"}));
        QtFileDialogs dialogs(false);
        QStringList shown;
        // Each pick registers its own answer and then blocks in openFileNames until that answer
        // closes the dialog. An empty name cancels.
        const auto pick = [&](const QString &file) {
            // file is captured by value so each registered answer keeps its own name after pick
            // returns.
            whenDialogOpens([&shown, file](QFileDialog *dialog) {
                shown.append(dialog->directory().absolutePath());
                if (file.isEmpty())
                    dialog->reject();
                else
                    typeAndAccept(dialog, file);
            });
            return dialogs.openFileNames(nullptr, DialogTitle, "FLAC Files (*.flac)");
        };
        // Traced against shown: home before any pick, then Disc 1 after this pick, Disc 1 again
        // after the cancel, root once Disc 1 is removed, and Disc 2 last.
        QCOMPARE(pick(root + "/Disc 1/a.flac"), QStringList{root + "/Disc 1/a.flac"});
        QCOMPARE(pick(""), QStringList{});
        // Removing Disc 1 here makes the folder remembered for the third dialog no longer exist.
        QDir(root + "/Disc 1").removeRecursively();
        QCOMPARE(pick(root + "/Disc 2/b.flac"), QStringList{root + "/Disc 2/b.flac"});
        QCOMPARE(pick(""), QStringList{});
        // A cancel keeps the folder; a folder since removed gives the one above.
        QCOMPARE(shown, (QStringList{QDir::homePath(), root + "/Disc 1", root, root + "/Disc 2"}));
    }

    // Qt's dialog at its own size cuts long names and the date column short.
    void dialogsShowWholeNames_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<int>("earlierNameWidth"); // set in a dialog before; 0 for none
        QTest::newRow("file dialog") << false << 0;
        QTest::newRow("folder chooser") << true << 0;
        // The dialog brings back the column widths of its last use.
        QTest::newRow("file dialog after a wide name column") << false << 2000;
        QTest::newRow("folder chooser after a wide name column") << true << 2000;
    }
    void dialogsShowWholeNames()
    {
        QFETCH(bool, folders);
        QFETCH(int, earlierNameWidth);
        const QString root = fresh();
        // One long name is used for both a file and a folder, so either kind of dialog has to
        // widen its name column.
        const QString name = "Live at the Old Town Hall 1998 - 01";
        QVERIFY(makeTree(root, {name + ".flac", name + "/x.flac"}));
        QtFileDialogs dialogs(false);
        // open blocks until the answer currently registered with whenDialogOpens closes the
        // dialog.
        const auto open = [&] {
            if (folders)
                folderChooser(dialogs, nullptr, "Please select folder:", root);
            else
                dialogs.openFileNames(nullptr, DialogTitle, "FLAC Files (*.flac)");
        };
        // In these rows a first dialog widens column 0 to the given width and is cancelled. The
        // second dialog must then still fit its columns in the viewport.
        if (earlierNameWidth > 0) {
            whenDialogOpens([earlierNameWidth](QFileDialog *dialog) {
                dialog->findChild<QTreeView *>("treeView")
                    ->header()
                    ->resizeSection(0, earlierNameWidth);
                dialog->reject();
            });
            open();
        }
        bool checked = false;
        whenDialogOpens([&](QFileDialog *dialog) {
            // The guard rejects the dialog on every exit, including the early return of a failed
            // QVERIFY. Without it, open() would never return.
            const auto done = qScopeGuard([dialog] { dialog->reject(); });
            auto *tree = dialog->findChild<QTreeView *>("treeView");
            QVERIFY(tree && tree->isVisible());
            // The whole window frame, not just its contents, must lie inside the screen's
            // available area.
            QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
            // The folder is read by a thread of the dialog's own.
            QTRY_VERIFY(tree->model()->rowCount(tree->rootIndex()) > 0);
            // This waits until column 3 of the first row has text, so the size hints below measure
            // filled cells.
            QTRY_VERIFY(!tree->model()->index(0, 3, tree->rootIndex()).data().toString().isEmpty());
            const QHeaderView *header = tree->header();
            const QAbstractItemView *view = tree; // the width each column's texts need
            for (int column = 0; column < 4; ++column) {
                QVERIFY2(header->sectionSize(column) >= view->sizeHintForColumn(column),
                         qPrintable(QString("column %1: %2 < %3")
                                        .arg(column)
                                        .arg(header->sectionSize(column))
                                        .arg(view->sizeHintForColumn(column))));
            }
            QVERIFY(header->length() <= tree->viewport()->width());
            checked = true;
        });
        open();
        // If this is false, the answer never got past its checks.
        QVERIFY(checked);
    }

    void addFolderCancelled()
    {
        ListFixture f;
        QVERIFY(!f.settings.save("LastFolder", "/old/place"));
        f.dialogs.folder = "";
        addFolderByChooser(f.context);
        QCOMPARE(f.dialogs.prompts, QStringList{"Please select folder:"});
        // The chooser is offered the LastFolder that was saved, as its starting folder.
        QCOMPARE(f.dialogs.startFolders, QStringList{"/old/place"});
        // A cancel leaves LastFolder as it was. Extension is still stored as "flac" even though
        // nothing was added.
        QCOMPARE(f.settings.get("LastFolder", "?"), QString("/old/place"));
        QCOMPARE(f.settings.get("Extension", "?"), QString("flac"));
        QCOMPARE(f.list.count(), 0);
        QVERIFY(f.busy.changes.isEmpty());
        QVERIFY(f.messages.all().isEmpty());
    }

    void addFolderScansTree_data()
    {
        QTest::addColumn<bool>("runGoingOn");
        QTest::newRow("idle window") << false;
        QTest::newRow("during a split run") << true;
    }
    void addFolderScansTree()
    {
        QFETCH(bool, runGoingOn);
        const QString root = fresh();
        // The tree mixes a capitalised extension, a name starting with a tilde, files that are not
        // FLAC, and "Disc 10" next to "Disc 2".
        QVERIFY(makeTree(root, {"Disc 10/1.flac", "Disc 2/deep/2.FLAC", "Disc 2/1.flac", "top.flac",
                                "~top.flac", "cover.jpg", "Disc 2/notes.txt"}));
        ListFixture f;
        f.list.add("/earlier.flac");
        f.busy.busy = runGoingOn;
        f.dialogs.folder = root;
        addFolderByChooser(f.context);
        // The order follows depth: the top file first, then the depth-one files with Disc 2 before
        // Disc 10, then the deeper 2.FLAC. Upper-case FLAC matches, while cover.jpg, notes.txt and
        // ~top.flac are absent.
        QCOMPARE(f.rows(), QStringList{"/earlier.flac"} +
                               under(root, {"top.flac", "Disc 2/1.flac", "Disc 10/1.flac",
                                            "Disc 2/deep/2.FLAC"}));
        // init cleared the settings, so the first start folder is empty.
        QCOMPARE(f.dialogs.startFolders, QStringList{""});
        QCOMPARE(f.settings.get("LastFolder", "?"), root);
        QCOMPARE(f.settings.get("Extension", "?"), QString("flac"));
        // The hourglass for the scan, then the pointer the window had before.
        QCOMPARE(f.busy.changes, (QList<bool>{true, runGoingOn}));
        QVERIFY(f.messages.reports.isEmpty());
        // The lock file is left out, but not without a word.
        QCOMPARE(f.messages.informations,
                 QStringList{"1 file was left out because the name begins with \"~\" (the lock "
                             "files of office programs and editors)."});

        // The next use starts where this one ended.
        f.dialogs.folder = "";
        addFolderByChooser(f.context);
        // The second call is offered the root saved by the first call.
        QCOMPARE(f.dialogs.startFolders, (QStringList{"", root}));
    }

    // A name that is not valid UTF-8 cannot become a row; the rows that can
    // are added first, then one message tells what was left out.
    void addFolderSaysWhatWasLeftOut()
    {
        const QString root = fresh();
        // A "?" and a control character are valid UTF-8, so those folders must still be added.
        QVERIFY(makeTree(root, {"Are You Experienced?/1.flac", "ctl\x01/2.flac"}));
        const QByteArray base = QFile::encodeName(root) + '/';
        // The invalid name is built from raw bytes and passed straight to mkdir. The folder is
        // empty, yet it still counts as one folder left out.
        QCOMPARE(mkdir(QByteArray(base + "bad\xff").constData(), 0755), 0);
        QVERIFY(QFile(QFile::decodeName(base + "ok.flac")).open(QIODevice::WriteOnly));
        ListFixture f;
        f.dialogs.folder = root;
        int rowsAtMessage = -1;
        // This records how many rows exist at the moment the information appears, which shows the
        // rows are added before the message.
        f.messages.onInformation = [&] { rowsAtMessage = f.list.count(); };
        addFolderByChooser(f.context);
        // The tree is deleted by rm on its raw names before any check, so a failed comparison
        // cannot leave the odd names behind.
        QCOMPARE(QProcess::execute("rm", {"-rf", root}), 0);
        QCOMPARE(f.rows(),
                 under(root, {"ok.flac", "Are You Experienced?/1.flac", "ctl\x01/2.flac"}));
        QCOMPARE(f.messages.informations,
                 QStringList{"0 files and 1 folder were left out: their names are not valid "
                             "UTF-8, so they cannot be shown or passed on as text. Rename them "
                             "to add them.\n" +
                             root + "/bad\\xff/"});
        // 3 is the count of valid rows, all present before the message appears.
        QCOMPARE(rowsAtMessage, 3);
        QVERIFY(f.messages.reports.isEmpty());
    }

    void addFolderGoesOnAfterFailure()
    {
        const QString root = fresh();
        QVERIFY(makeTree(root, {"a.flac"}));
        // A folder where the settings file should be: every save fails.
        QVERIFY(QDir().mkpath(settingsFile()));
        ListFixture f;
        f.dialogs.folder = root;
        addFolderByChooser(f.context);
        // The blocking folder is removed before the checks so later tests can save settings again.
        QDir(settingsFile()).removeRecursively();
        QCOMPARE(f.messages.reports.size(), 2); // "Extension" and "LastFolder"
        for (const QString &report : std::as_const(f.messages.reports))
            QVERIFY(report.contains("\r\nin Quorvel2021/08/31.Form1.PushButton4_Click at line "));
        QCOMPARE(f.rows(), under(root, {"a.flac"}));
        // Despite the failed saves, the scan runs and the pointer returns to normal.
        QCOMPARE(f.busy.changes, (QList<bool>{true, false}));
    }

    void clearListEmptiesList()
    {
        ListFixture f;
        // The duplicate "A" shows that clearing removes every row, repeats included.
        f.list.addPaths({"A", "B", "A"});
        clearList(f.context);
        QCOMPARE(f.list.count(), 0);
        // After clearing, the header still shows the list title.
        QCOMPARE(f.view.model()->headerData(0, Qt::Horizontal).toString(), QString("FLAC File(s)"));
        QVERIFY(f.messages.all().isEmpty());
    }
};

QTEST_MAIN(TestListCommands)
#include "test_list_commands.moc"
