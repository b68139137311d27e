// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/busy_pointer.h"
#include "core/settings/settings_store.h"
#include "gui/services/command_context.h"

#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tessaline {

// The maker's home page, opened now and then at start-up.
extern const char *const HomePageAddress;

class FileList;
struct FlacPlanOptions;
struct SplitFileOutcome;
class FileListView;
class PointerFeedback;
class ProgressBar;
class ProgressBarSink;
class ReturnPressesButtons;
class ScanRunner;
class SplitJob;
struct SplitResult;

// The optional files that change the window's look, found beside the program.
struct AppearanceFiles
{
    QString skin;       // a Qt style sheet ("x/o.cjs")
    QString handCursor; // the hover pointer over the buttons ("HAND-M.CUR")
    static AppearanceFiles installed();
};

// The program's one window. Its controls keep their object names ("Combo1",
// "PushButton2", ...), which the skin's style sheet addresses; the commands
// behind them are plain functions.
class MainWindow : public QWidget, public BusyPointer
{
    Q_OBJECT
public:
    MainWindow(const PlatformServices &services, const AppearanceFiles &files,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence; runs once, before the window is first shown.
    void startUp();

    // How the program ends when the window is closed while a command is still
    // working; the program's main sets a hard exit, tests record the call.
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

    bool isBusy() const override { return m_busy; }
    // A split run is going on (until its closing message has been answered).
    bool isSplitting() const;
    void setBusy(bool busy) override;

    CommandContext &context() { return m_context; }
    // The rows of the input list, shown by fileListView.
    FileList *fileList() const { return m_fileList; }

    FileListView *fileListView = nullptr;      // "ListView1"
    ProgressBar *progressBar = nullptr;        // "ProgressBar1"
    QGroupBox *intervalGroup = nullptr;        // "Frame1", around the interval menu
    QComboBox *intervalMenu = nullptr;         // "Combo1"
    QPushButton *addFilesButton = nullptr;     // "PushButton1", Add FLAC File(s)
    QPushButton *addFolderButton = nullptr;    // "PushButton4", Add All FLAC File(s) In Folder
    QPushButton *splitButton = nullptr;        // "PushButton2", Start / Stop Splitting
    QPushButton *clearListButton = nullptr;    // "PushButton3", Clear List
    QPushButton *loadSamplesButton = nullptr;  // "PushButton5", Load Sample/Example Files
    QGroupBox *outputFolderGroup = nullptr;    // "Frame2", around the output folder
    QLineEdit *outputFolderEdit = nullptr;     // "Text1"
    QPushButton *chooseFolderButton = nullptr; // "PushButton6", "..." beside the output folder

    // The menu bar above the controls, which keep their places below it.
    QMenuBar *menuBar = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *splitMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *addFilesAction = nullptr;
    QAction *addFolderAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *splitAction = nullptr;        // Start / Stop Splitting
    QAction *losslessCopyAction = nullptr; // also in the list's context menu
    QAction *splitOptionsAction = nullptr;
    // A separator that marks where the Split menu takes the cut preview:
    // splitMenu->insertAction(previewCutsPlace, action) puts it before the options.
    QAction *previewCutsPlace = nullptr;
    QAction *previewCutsAction = nullptr;      // the selected file's cuts, drawn
    QAction *cutAtTimesAction = nullptr;       // the selected file cut at times of its own
    QAction *useWindowOptionsAction = nullptr; // the selected file's own plan forgotten
    QAction *manualAction = nullptr;
    QAction *aboutAction = nullptr;

public Q_SLOTS:
    // Starts a run, or stops the one going on.
    void startOrStopRun();
    // Opens "Split Options" (not modal); its choices are stored when accepted.
    void showSplitOptions();
    void showManual();
    void showAbout();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void placeControls();
    void nameControls();
    void setUpKeyboard();
    void watchPointer();
    void fillCommandContext(const PlatformServices &services);
    void createSplitJob();
    void createMenus();
    void createSplitMenu();
    void placeBelowMenuBar();
    void centreOnScreen();
    void applyColours();
    void followSplitOptions();
    void followWindowPlan(const FlacPlanOptions &options);
    void previewFile(const QString &path);
    void createPlanReset();
    void noteRunResult(const SplitFileOutcome &outcome);
    bool takeSplitOptions();
    void connectCommands();
    void connectFileList();
    void runCommand(const std::function<void(CommandContext &)> &command);
    void fillIntervalMenu();
    void intervalChosen();
    void outputFolderEdited();
    void setUpLosslessCopy();
    Failure takeSaveFailure();
    void dismissDialogs();
    std::optional<QString> askTime(const QString &prompt, const QString &defaultText);
    void showRunState(bool running);
    void runFinished(const SplitResult &result);

    SettingsStore m_settings;
    CommandContext m_context;
    FileList *m_fileList = nullptr;
    ScanRunner *m_scans = nullptr;
    AppearanceFiles m_files;
    PointerFeedback *m_pointerFeedback = nullptr;
    std::unique_ptr<ProgressBarSink> m_progress;
    SplitJob *m_job = nullptr;
    // The controls on the window itself, at their places below the menu bar.
    QList<QPair<QWidget *, QRect>> m_places;
    int m_menuBarHeight = -1;
    ReturnPressesButtons *m_returnKeys = nullptr;
    QString m_runFile; // the file the run is at
    std::function<void()> m_endProgram;
    Failure m_saveFailure;
    bool m_busy = false;
    bool m_closing = false;
    bool m_reportingStop = false; // the run's closing message is up
    bool m_skinned = false;       // a skin file is used: surfaces take the button face
    bool m_runParts = false;      // the run cuts equal parts or in pauses: its interval is not used
    int m_runningCommands = 0;
};

} // namespace tessaline
