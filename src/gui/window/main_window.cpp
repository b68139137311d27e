// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/main_window.h"

#include "core/list/file_list.h"
#include "core/list/scan_runner.h"
#include "core/run/file_plan.h"
#include "core/run/split_job.h"
#include "core/run/split_option_list.h"
#include "core/samples/sample_snapshot.h"
#include "core/services/error_report.h"
#include "core/settings/application_title.h"
#include "core/settings/data_paths.h"
#include "core/settings/interval_menu.h"
#include "gui/appearance/appearance.h"
#include "gui/appearance/menu_check_style.h"
#include "gui/list/file_list_view.h"
#include "gui/window/output_folder.h"
#include "gui/window/progress_bar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QtDebug>
#include <utility>

namespace tessaline {

const char *const HomePageAddress = "https://tessaline.example/";

AppearanceFiles AppearanceFiles::installed()
{
    return {dataPath(QStringLiteral("x/o.cjs")), dataPath(QStringLiteral("HAND-M.CUR"))};
}

MainWindow::MainWindow(const PlatformServices &services, const AppearanceFiles &files,
                       QWidget *parent)
    : QWidget(parent), m_files(files)
{
    useVisibleMenuChecks();
    createControls();
    connectFileList();
    watchPointer();
    fillCommandContext(services);
    setUpLosslessCopy();
    createSplitJob();
    connectCommands();
    centreOnScreen();
}

void MainWindow::watchPointer()
{
    m_pointerFeedback = new PointerFeedback(this, *this, this);
    for (QPushButton *button : {addFilesButton, splitButton, clearListButton, addFolderButton,
                                loadSamplesButton, chooseFolderButton})
        m_pointerFeedback->watchButton(button);
    m_pointerFeedback->watchSurface(this);
    m_pointerFeedback->watchSurface(menuBar);
    m_pointerFeedback->watchSurface(intervalGroup);
    m_pointerFeedback->watchSurface(outputFolderGroup);
}

void MainWindow::fillCommandContext(const PlatformServices &services)
{
    m_context.owner = this;
    m_context.settings = &m_settings;
    m_context.services = services;
    m_context.pointer = this;
    m_context.listView = fileListView;
    m_context.fileList = m_fileList;
    m_context.scans = m_scans;
    m_context.intervalMenu = intervalMenu;
    m_context.outputFolder = outputFolderEdit;
}

// The run reads the window's list, interval and folder as it goes.
void MainWindow::createSplitJob()
{
    m_progress = std::make_unique<ProgressBarSink>(progressBar);
    SplitJobIo io;
    io.files = m_fileList;
    // The menu's entries carry their seconds (-1: asked for each file).
    io.interval = [this] {
        // Equal parts leave the interval unused; any time above zero will do.
        if (m_runParts)
            return SplitInterval::every(1);
        const QVariant seconds = intervalMenu->currentData();
        if (!seconds.isValid())
            return SplitInterval::fromMenuIndex(intervalMenu->currentIndex(),
                                                *m_context.services.messages);
        return seconds.toLongLong() < 0 ? SplitInterval::askEachFile()
                                        : SplitInterval::every(seconds.toLongLong());
    };
    io.outputFolder = [this] { return outputFolderEdit->text(); };
    io.askTime = [this](const QString &prompt, const QString &defaultText) {
        return askTime(prompt, defaultText);
    };
    // A folder scan started during the run adds its files to it.
    io.moreFilesComing = [this] { return m_scans->isScanning(); };
    io.progress = m_progress.get();
    io.messages = m_context.services.messages;
    // The window shows the closing message itself, once it is ready for the next run.
    io.showClosingMessage = false;
    io.pointer = this;
    io.copyFrames = [this] { return losslessCopyAction->isChecked(); };
    io.fileEnded = [this](const SplitFileOutcome &outcome) { noteRunResult(outcome); };
    m_job = new SplitJob(std::move(io), this);
    connect(m_job, &SplitJob::fileStarted, this,
            [this](int, int, const QString &path) { m_runFile = path; });
    connect(m_job, &SplitJob::finished, this, &MainWindow::runFinished);
}

MainWindow::~MainWindow() = default;

void MainWindow::startUp()
{
    Trap trap(*m_context.services.messages, StartUpSteps);
    m_skinned = QFileInfo(m_files.skin).isFile();
    trap.at(100, [&] { return applySkin(this, {intervalGroup, outputFolderGroup}, m_files.skin); });
    if (QFileInfo(m_files.handCursor).isFile())
        trap.at(106, [&] {
            const Result<QCursor> hand = loadHandCursor(m_files.handCursor);
            if (hand)
                m_pointerFeedback->setHoverCursor(*hand);
            return hand.failure();
        });
    // About one start in a hundred opens the maker's home page.
    if (int(m_context.services.random->next() * 100) + 1 == 7)
        m_context.services.browser->open(QUrl(QString::fromLatin1(HomePageAddress)));
    // A first start records the shipped samples; a failed record is tried once
    // more, and each failure has its own report.
    for (const int line : {108, 124}) {
        trap.at(line, [&] {
            return m_settings.sampleSnapshot().isEmpty()
                       ? recordSampleSnapshot(m_settings, samplesFolder())
                       : Failure();
        });
    }
    setWindowTitle(QString::fromLatin1(ProductName));
    setWindowIcon(QIcon(QStringLiteral(":/tessaline/org.vorundel.Tessaline.png")));
    setApplicationTitle(applicationTitleFrom(QString::fromLatin1(ProductName)));
    fileListView->setCommandContext(&m_context);
    fileListView->setUpColumn();
    fillIntervalMenu();
    trap.at(180, [&] {
        m_saveFailure = Failure();
        const Result<int> index = intervalIndexFromSetting(m_settings.intervalIndex());
        if (!index)
            return index.failure();
        intervalMenu->setCurrentIndex(*index);
        return takeSaveFailure();
    });
    trap.at(182, [&] {
        m_saveFailure = Failure();
        const Result<QString> fallback = defaultOutputFolder();
        if (!fallback)
            return fallback.failure();
        outputFolderEdit->setText(m_settings.outputFolder(*fallback));
        return takeSaveFailure();
    });
}

// The menu's entries carry their seconds (-1: asked for each file). A drop-down
// list selects its first entry by itself; the menu stays without a selection
// until the stored one is restored.
void MainWindow::fillIntervalMenu()
{
    const QSignalBlocker quiet(intervalMenu);
    SilentMessages quietly;
    const QStringList entries = intervalMenuEntries();
    for (int index = 0; index < entries.size(); ++index) {
        const SplitInterval interval = SplitInterval::fromMenuIndex(index, quietly);
        intervalMenu->addItem(entries.at(index),
                              interval.asksEachFile() ? qint64(-1) : interval.seconds());
    }
    intervalMenu->setCurrentIndex(-1);
}

void MainWindow::setBusy(bool busy)
{
    m_busy = busy;
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void MainWindow::runCommand(const std::function<void(CommandContext &)> &command)
{
    ++m_runningCommands;
    try {
        command(m_context);
    } catch (const std::exception &e) {
        qWarning() << "command:" << e.what();
    }
    --m_runningCommands;
}

// The change handlers have no report of their own. A failed save is kept for
// the start-up step that raised the change, which reports it with its line.
void MainWindow::intervalChosen()
{
    if (const Failure failure = m_settings.setIntervalIndex(intervalMenu->currentIndex())) {
        m_saveFailure = failure;
        qWarning().noquote() << failure.text;
    }
    followWindowPlan(splitRunOptions(readSplitOptionValues(m_settings)).cut.flac);
}

// The rows without a plan of their own follow the window's options.
void MainWindow::followWindowPlan(const FlacPlanOptions &options)
{
    if (!m_fileList)
        return;
    const qint64 seconds = intervalMenu->currentData().toLongLong();
    m_fileList->setDefaultPlan(windowPlan(std::max<qint64>(seconds, 0), options));
}

// A setting of the list's context menu, so that the window keeps its layout.
// Encoding stays the default: some hardware players do not read the
// variable-blocksize streams that copied frames make.
void MainWindow::setUpLosslessCopy()
{
    losslessCopyAction =
        new QAction(QStringLiteral("Lossless Copy (keep the input's frames)"), this);
    losslessCopyAction->setObjectName(QStringLiteral("LosslessCopy"));
    losslessCopyAction->setCheckable(true);
    losslessCopyAction->setChecked(m_settings.losslessCopy());
    fileListView->addAction(losslessCopyAction);
    fileListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(losslessCopyAction, &QAction::toggled, this, [this](bool on) {
        if (const Failure failure = m_settings.setLosslessCopy(on))
            qWarning().noquote() << failure.text;
    });
}

void MainWindow::outputFolderEdited()
{
    if (const Failure failure = m_settings.setOutputFolder(outputFolderEdit->text())) {
        m_saveFailure = failure;
        qWarning().noquote() << failure.text;
    }
}

Failure MainWindow::takeSaveFailure()
{
    return std::exchange(m_saveFailure, Failure());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    const bool working = m_runningCommands > 0 || isSplitting() || m_scans->isScanning();
    if (!working || m_closing)
        return;
    // Closing ends the program even in the middle of a command. A split run is
    // stopped first (its tool killed, its half-written piece removed); the
    // program ends as soon as the run has returned. A folder scan is told to
    // stop, so that nothing waits for the rest of a large tree.
    m_closing = true;
    dismissDialogs();
    m_scans->stopAll();
    if (m_job->isBusy())
        m_job->cancel();
    else if (m_endProgram)
        m_endProgram();
}

// A box or dialog that a command waits on (the time question, "Done.", a
// file dialog opened during a run) would keep the program alive after its
// window has gone, with nobody to answer it once a stop signal closed the
// window. Each one is cancelled as soon as its own loop runs, and so is any
// box the command shows on its way out.
void MainWindow::dismissDialogs()
{
    qApp->installEventFilter(this);
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == static_cast<QObject *>(menuBar) &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange))
        placeBelowMenuBar();
    if (m_closing && event->type() == QEvent::Show)
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaline
