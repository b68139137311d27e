#pragma once

#include "core/services/busy_pointer.h"
#include "core/settings/settings_store.h"
#include "gui/services/command_context.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tessaline {

// The maker's home page, opened now and then at start-up.
extern const char *const HomePageAddress;

class FileListView;
class PointerFeedback;
class ProgressBar;
class ProgressBarSink;
class ReturnPressesButtons;
class SplitJob;
struct SplitResult;

// The optional files that change the window's look, found beside the program.
struct AppearanceFiles
{
    QString skin;       // a Qt style sheet ("x/o.cjs")
    QString handCursor; // the hover pointer over the buttons ("HAND-M.CUR")
    static AppearanceFiles installed();
};

// The program's one window. The controls keep their designer names as members
// and object names; the commands behind them are plain functions.
class Form1 : public QWidget, public BusyPointer
{
    Q_OBJECT
public:
    Form1(const PlatformServices &services, const AppearanceFiles &files,
          QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence; runs once, before the window is first shown.
    void formLoad();

    // How the program ends when the window is closed while a command is still
    // working; the program's main sets a hard exit, tests record the call.
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

    bool isBusy() const override { return m_busy; }
    // A split run is going on (until its closing message has been answered).
    bool isSplitting() const;
    void setBusy(bool busy) override;

    CommandContext &context() { return m_context; }

    FileListView *ListView1 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *PushButton6 = nullptr;

public Q_SLOTS:
    // Starts a run, or stops the one going on.
    void PushButton2_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectCommands();
    void runCommand(const std::function<void(CommandContext &)> &command);
    void Combo1_Click();
    void Text1_Change();
    void setUpLosslessCopy();
    void throwSaveFailure();
    void dismissDialogs();
    std::optional<QString> askTime(const QString &prompt, const QString &defaultText);
    void showRunState(bool running);
    void runFinished(const SplitResult &result);

    SettingsStore m_settings;
    CommandContext m_context;
    AppearanceFiles m_files;
    PointerFeedback *m_pointerFeedback = nullptr;
    std::unique_ptr<ProgressBarSink> m_progress;
    SplitJob *m_job = nullptr;
    QAction *m_losslessCopy = nullptr; // the list's context menu: pieces of the input's frames
    ReturnPressesButtons *m_returnKeys = nullptr;
    QString m_runFile; // the file the run is at
    std::function<void()> m_endProgram;
    QString m_saveFailure;
    bool m_busy = false;
    bool m_closing = false;
    bool m_reportingStop = false;
    int m_runningCommands = 0;
};

} // namespace tessaline
