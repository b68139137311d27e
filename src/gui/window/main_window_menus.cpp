// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar: every command of the window and the split options, so that
// what the engine can do is found in one place.

#include "core/help/program_info.h"
#include "core/list/file_list.h"
#include "core/run/split_job.h"
#include "core/run/split_option_list.h"
#include "gui/list/cut_times_command.h"
#include "gui/list/file_list_view.h"
#include "gui/list/list_commands.h"
#include "gui/window/help_windows.h"
#include "gui/window/main_window.h"
#include "gui/window/split_options_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtDebug>

namespace tessaline {

// Split: the run, how pieces are made, and the selected file's own cuts.
void MainWindow::createSplitMenu()
{
    splitMenu = menuBar->addMenu(QStringLiteral("&Split"));
    splitMenu->setObjectName(QStringLiteral("SplitMenu"));
    splitAction = splitMenu->addAction(QStringLiteral("Start Splitting"));
    splitMenu->addAction(losslessCopyAction);
    previewCutsPlace = splitMenu->addSeparator();
    previewCutsPlace->setObjectName(QStringLiteral("PreviewCutsPlace"));
    previewCutsAction = fileListView->previewAction();
    splitMenu->insertAction(previewCutsPlace, previewCutsAction);
    // Also in the list's right-click menu, under Preview Cuts.
    cutAtTimesAction = new QAction(QStringLiteral("Cut at These Times…"), this);
    cutAtTimesAction->setObjectName(QStringLiteral("CutAtTimes"));
    splitMenu->insertAction(previewCutsPlace, cutAtTimesAction);
    fileListView->insertAction(losslessCopyAction, cutAtTimesAction);
    connect(cutAtTimesAction, &QAction::triggered, this,
            [this] { runCommand(cutSelectedAtTimes); });
    createPlanReset();
    splitOptionsAction = splitMenu->addAction(QStringLiteral("Split &Options…"));
}

void MainWindow::createMenus()
{
    fileMenu = menuBar->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    addFilesAction = fileMenu->addAction(QStringLiteral("Add FLAC File(s)…"));
    addFilesAction->setShortcut(QKeySequence::Open);
    addFolderAction = fileMenu->addAction(QStringLiteral("Add All FLAC File(s) In Folder…"));
    fileMenu->addSeparator();
    quitAction = fileMenu->addAction(QStringLiteral("&Quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setShortcutContext(Qt::ApplicationShortcut);

    createSplitMenu();

    helpMenu = menuBar->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    manualAction = helpMenu->addAction(QStringLiteral("&Manual"));
    manualAction->setShortcut(QKeySequence::HelpContents);
    aboutAction = helpMenu->addAction(QStringLiteral("&About Tessaline"));

    const QList<std::pair<QAction *, const char *>> names = {
        {addFilesAction, "AddFilesAction"},   {addFolderAction, "AddFolderAction"},
        {quitAction, "QuitAction"},           {splitAction, "SplitAction"},
        {splitOptionsAction, "SplitOptions"}, {manualAction, "ManualAction"},
        {aboutAction, "AboutAction"}};
    for (const auto &[action, name] : names)
        action->setObjectName(QLatin1String(name));

    // The same commands as the buttons, through the same buttons' signals.
    connect(addFilesAction, &QAction::triggered, addFilesButton, &QPushButton::click);
    connect(addFolderAction, &QAction::triggered, addFolderButton, &QPushButton::click);
    connect(splitAction, &QAction::triggered, this, &MainWindow::startOrStopRun);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    connect(splitOptionsAction, &QAction::triggered, this, &MainWindow::showSplitOptions);
    connect(manualAction, &QAction::triggered, this, &MainWindow::showManual);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    applyColours();
}

// The controls keep the places and sizes they have always had, below the
// menu bar, whose height the desktop's font and style decide.
void MainWindow::placeBelowMenuBar()
{
    const int top = menuBar->sizeHint().height();
    if (top == m_menuBarHeight)
        return;
    m_menuBarHeight = top;
    const QSize client(8040 / 15, 6375 / 15);
    menuBar->setGeometry(0, 0, client.width(), top);
    for (const auto &[control, place] : std::as_const(m_places))
        control->setGeometry(place.translated(0, top));
    setFixedSize(client.width(), client.height() + top);
}

void MainWindow::showSplitOptions()
{
    if (findChild<SplitOptionsDialog *>())
        return;
    const QString example = m_fileList->count() > 0 ? m_fileList->pathAt(1) : QString();
    const QVariant seconds = intervalMenu->currentData();
    auto *dialog =
        new SplitOptionsDialog(readSplitOptionValues(m_settings), example,
                               seconds.isValid() ? qMax<qint64>(seconds.toLongLong(), 0) : 0, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (const Failure failure = saveSplitOptionValues(m_settings, dialog->values()))
            m_context.services.messages->information(failure.text);
        followSplitOptions();
    });
    dialog->open();
}

// The window shows what the stored choices mean for it: the copy's tick, an
// interval menu that equal parts leave unused, and the sheets' character set.
void MainWindow::followSplitOptions()
{
    const SplitOptionValues values = readSplitOptionValues(m_settings);
    const bool copy = values.value(QStringLiteral("LosslessCopy")) == QLatin1String("1");
    if (losslessCopyAction->isChecked() != copy)
        losslessCopyAction->setChecked(copy);
    const FlacPlanOptions plan = splitRunOptions(values).cut.flac;
    // The list's tooltips read a .cue as the run will.
    m_fileList->setCueCharset(plan.cue.charset);
    followWindowPlan(plan);
    const bool pauses = plan.kind == FlacPlanKind::AtPauses;
    const bool unused = plan.parts > 0 || pauses;
    intervalMenu->setEnabled(!unused && !m_job->isBusy());
    intervalMenu->setToolTip(!unused ? QString()
                             : pauses
                                 ? QStringLiteral("Not used: Split Options cuts each FLAC file in "
                                                  "its pauses instead.")
                                 : QStringLiteral("Not used: Split Options cuts each FLAC file "
                                                  "into equal parts instead."));
}

void MainWindow::showManual()
{
    auto *manual = new ManualWindow(manualFile(), this);
    manual->setWindowFlag(Qt::Window);
    manual->show();
}

void MainWindow::showAbout()
{
    m_context.services.messages->information(aboutText(programInfo()));
}

} // namespace tessaline
