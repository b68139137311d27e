#include "gui/window/main_window.h"

#include "core/list/file_list.h"
#include "core/run/split_job.h"
#include "core/services/error_report.h"
#include "core/settings/application_title.h"
#include "core/settings/data_paths.h"
#include "core/settings/interval_menu.h"
#include "gui/appearance/appearance.h"
#include "gui/list/file_list_view.h"
#include "gui/samples/sample_files.h"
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

Form1::Form1(const PlatformServices &services, const AppearanceFiles &files, QWidget *parent)
    : QWidget(parent), m_files(files)
{
    createControls();
    m_pointerFeedback = new PointerFeedback(this, *this, this);
    for (QPushButton *button :
         {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6})
        m_pointerFeedback->watchButton(button);
    m_pointerFeedback->watchSurface(this);
    m_pointerFeedback->watchSurface(Frame1);
    m_pointerFeedback->watchSurface(Frame2);

    m_context.owner = this;
    m_context.settings = &m_settings;
    m_context.services = services;
    m_context.pointer = this;
    m_context.listView = ListView1;
    m_context.fileList = ListView1->fileList();
    m_context.intervalMenu = Combo1;
    m_context.outputFolder = Text1;

    m_progress = std::make_unique<ProgressBarSink>(ProgressBar1);
    SplitJobIo io;
    io.files = ListView1->fileList();
    // The menu's entries carry their seconds (-1: asked for each file).
    io.interval = [this] {
        const QVariant seconds = Combo1->currentData();
        if (!seconds.isValid())
            return SplitInterval::fromMenuEntry(Combo1->currentText(),
                                                *m_context.services.messages);
        return seconds.toLongLong() < 0 ? SplitInterval::askEachFile()
                                        : SplitInterval::every(seconds.toLongLong());
    };
    io.outputFolder = [this] { return Text1->text(); };
    io.askTime = [this](const QString &prompt, const QString &defaultText) {
        return askTime(prompt, defaultText);
    };
    io.progress = m_progress.get();
    io.messages = services.messages;
    io.pointer = this;
    setUpLosslessCopy();
    io.copyFrames = [this] { return m_losslessCopy->isChecked(); };
    m_job = new SplitJob(std::move(io), this);
    connect(m_job, &SplitJob::fileStarted, this,
            [this](int, int, const QString &path) { m_runFile = path; });
    connect(m_job, &SplitJob::finished, this, &Form1::runFinished);

    connectCommands();
}

Form1::~Form1() = default;

void Form1::formLoad()
{
    Trap trap(*m_context.services.messages, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
    trap.at(100, [&] { applySkin(this, {Frame1, Frame2}, m_files.skin); });
    bool hasHandCursor = false;
    trap.at(104, [&] { hasHandCursor = QFileInfo(m_files.handCursor).isFile(); });
    if (hasHandCursor)
        trap.at(106,
                [&] { m_pointerFeedback->setHoverCursor(loadHandCursor(m_files.handCursor)); });
    trap.at(108, [&] {
        const int draw = int(m_context.services.random->next() * 100) + 1;
        if (draw == 7)
            m_context.services.browser->open(QUrl(QString::fromLatin1(HomePageAddress)));
    });
    trap.at(108, [&] {
        if (m_settings.get(QStringLiteral("Snapshot"), QString()).isEmpty())
            recordSampleSnapshot(m_settings);
    });
    trap.at(124, [&] {
        if (m_settings.get(QStringLiteral("Snapshot"), QString()).isEmpty())
            recordSampleSnapshot(m_settings);
    });
    trap.at(126, [&] {
        setWindowTitle(QString::fromLatin1(ProductName));
        setWindowIcon(QIcon(QStringLiteral(":/tessaline/org.vorundel.Tessaline.png")));
        setApplicationTitle(applicationTitleFrom(QString::fromLatin1(ProductName)));
    });
    trap.at(128, [&] { ListView1->setCommandContext(&m_context); });
    trap.at(130, [&] { ListView1->setUpColumn(); });
    const QStringList entries = intervalMenuEntries();
    for (int k = 0; k < entries.size(); ++k) {
        trap.at(132 + 2 * k, [&] {
            // A drop-down list selects its first entry by itself; the menu
            // stays without a selection until the saved one is restored.
            const QSignalBlocker quiet(Combo1);
            const int selected = Combo1->currentIndex();
            SilentMessages quietly;
            const SplitInterval interval = SplitInterval::fromMenuEntry(entries.at(k), quietly);
            Combo1->addItem(entries.at(k),
                            interval.asksEachFile() ? qint64(-1) : interval.seconds());
            Combo1->setCurrentIndex(selected);
        });
    }
    trap.at(180, [&] {
        m_saveFailure.clear();
        const QString stored = m_settings.get(QStringLiteral("Combo1"), DefaultIntervalIndex);
        Combo1->setCurrentIndex(intervalIndexFromSetting(stored));
        throwSaveFailure();
    });
    trap.at(182, [&] {
        m_saveFailure.clear();
        const QString folder = m_settings.get(QStringLiteral("Text1"), defaultOutputFolder());
        Text1->setText(folder);
        throwSaveFailure();
    });
}

void Form1::setBusy(bool busy)
{
    m_busy = busy;
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void Form1::runCommand(const std::function<void(CommandContext &)> &command)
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
void Form1::Combo1_Click()
{
    try {
        m_settings.save(QStringLiteral("Combo1"), QString::number(Combo1->currentIndex()));
    } catch (const std::exception &e) {
        m_saveFailure = QString::fromStdString(e.what());
        qWarning() << e.what();
    }
}

// A setting of the list's context menu, so that the window keeps its layout.
// Encoding stays the default: some hardware players do not read the
// variable-blocksize streams that copied frames make.
void Form1::setUpLosslessCopy()
{
    m_losslessCopy = new QAction(QStringLiteral("Lossless Copy (keep the input's frames)"), this);
    m_losslessCopy->setObjectName(QStringLiteral("LosslessCopy"));
    m_losslessCopy->setCheckable(true);
    m_losslessCopy->setChecked(m_settings.get(QStringLiteral("LosslessCopy"), 0) ==
                               QStringLiteral("1"));
    ListView1->addAction(m_losslessCopy);
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_losslessCopy, &QAction::toggled, this, [this](bool on) {
        try {
            m_settings.save(QStringLiteral("LosslessCopy"),
                            on ? QStringLiteral("1") : QStringLiteral("0"));
        } catch (const std::exception &e) {
            qWarning() << e.what();
        }
    });
}

void Form1::Text1_Change()
{
    try {
        m_settings.save(QStringLiteral("Text1"), Text1->text());
    } catch (const std::exception &e) {
        m_saveFailure = QString::fromStdString(e.what());
        qWarning() << e.what();
    }
}

void Form1::throwSaveFailure()
{
    if (!m_saveFailure.isEmpty())
        throw StepError(std::exchange(m_saveFailure, QString()));
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    const bool working = m_runningCommands > 0 || isSplitting() || ListView1->isTakingDrop();
    if (!working || m_closing)
        return;
    // Closing ends the program even in the middle of a command. A split run is
    // stopped first (its tool killed, its half-written piece removed); the
    // program ends as soon as the run has returned.
    m_closing = true;
    dismissDialogs();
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
void Form1::dismissDialogs()
{
    qApp->installEventFilter(this);
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing && event->type() == QEvent::Show)
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaline
