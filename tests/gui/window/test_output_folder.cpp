// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window_fakes.h"

#include "gui/window/main_window.h"
#include "gui/window/output_folder.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;
using namespace tessaline::test;

class TestOutputFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and row: stored settings are cleared and any Desktop folder under the
    // home directory is deleted, so that rows which make one, and rows that expect none, each
    // start from the same state.
    void init()
    {
        forgetSettings();
        QDir(QDir::homePath() + QStringLiteral("/Desktop")).removeRecursively();
    }

    void chooserFillsTheFolder_data()
    {
        // Each row gives the folder the fake dialog returns, the text expected in the field and in
        // the Text1 setting, and the LastFolderDot setting expected afterwards.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QVariant>("lastFolderDot");

        const QString music = QStringLiteral("/srv/Music Out");
        // A pick without a trailing slash gets one in the field, so "/srv/Music Out" shows as
        // "/srv/Music Out/", while LastFolderDot keeps the folder as picked.
        QTest::newRow("folder") << music << music + u'/' << QVariant(music);
        // A pick that already ends in a slash, root included, gets no second slash.
        QTest::newRow("root") << "/"
                              << "/" << QVariant("/");
        QTest::newRow("ends with a slash") << "/srv/x/"
                                           << "/srv/x/" << QVariant("/srv/x/");
        // An empty pick is a cancel: Text1 and LastFolderDot keep the values stored before the
        // window was built.
        QTest::newRow("cancel") << ""
                                << "/before/" << QVariant("/older");
    }

    void chooserFillsTheFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, text1);
        QFETCH(QVariant, lastFolderDot);
        // Stored before the window is built, so that startUp reads them into the field.
        store("Text1", "/before/");
        store("LastFolder", "/where/the/add/folder/command/was");
        store("LastFolderDot", "/older");

        Fakes fakes;
        fakes.dialogs.folder = chosen;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        // Waits until the window is on screen so the click reaches a shown button.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.chooseFolderButton, Qt::LeftButton);

        QCOMPARE(fakes.dialogs.prompts, QStringList{"Please select folder:"});
        // The chooser opens where the add-folder command last left its own.
        QCOMPARE(fakes.dialogs.startFolders, QStringList{"/where/the/add/folder/command/was"});
        QCOMPARE(window.outputFolderEdit->text(), text1);
        QCOMPARE(storedValue("Text1").toString(), text1);
        QCOMPARE(storedValue("LastFolderDot"), lastFolderDot);
        // Choosing an output folder leaves the add-folder command's own start folder as it was.
        QCOMPARE(storedValue("LastFolder").toString(),
                 QString("/where/the/add/folder/command/was"));
        // No message box is raised, not even on cancel.
        QVERIFY(fakes.messages.all().isEmpty());
    }

    void firstChooserOpensAtItsOwnStart()
    {
        Fakes fakes;
        fakes.dialogs.folder = QStringLiteral("/a");
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // A second click shows whether the first pick moved the chooser's start: with settings
        // cleared, both opens must start from an empty folder.
        QTest::mouseClick(window.chooseFolderButton, Qt::LeftButton);
        QTest::mouseClick(window.chooseFolderButton, Qt::LeftButton);
        // A pick for output never moves where the chooser opens.
        QCOMPARE(fakes.dialogs.startFolders, QStringList({"", ""}));
        QCOMPARE(window.outputFolderEdit->text(), QString("/a/"));
    }

    void defaultFolder_data()
    {
        QTest::addColumn<bool>("withDesktop");
        QTest::newRow("desktop folder") << true;
        QTest::newRow("no desktop folder") << false;
    }

    void defaultFolder()
    {
        QFETCH(bool, withDesktop);
        const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
        if (withDesktop)
            QVERIFY(QDir().mkpath(desktop));
        // The expected default is the home Desktop folder when it exists, otherwise the home
        // folder itself, with a slash appended in both cases.
        QCOMPARE(defaultOutputFolder().value(), (withDesktop ? desktop : QDir::homePath()) + u'/');
    }

    void typedFolderIsKeptAsTyped()
    {
        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // The leading spaces and doubled slash must reach Text1 as typed, with no trimming or
        // tidying, and without the window being shown.
        window.outputFolderEdit->setText(QStringLiteral("  not/a folder//"));
        QCOMPARE(storedValue("Text1").toString(), QString("  not/a folder//"));
    }
};

QTEST_MAIN(TestOutputFolder)
#include "test_output_folder.moc"
