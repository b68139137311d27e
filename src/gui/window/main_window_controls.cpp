// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"
#include "core/list/scan_runner.h"
#include "gui/appearance/window_palette.h"
#include "gui/list/file_list_view.h"
#include "gui/list/list_commands.h"
#include "gui/preview/cut_preview_window.h"
#include "gui/samples/sample_files.h"
#include "gui/window/button_keys.h"
#include "gui/window/main_window.h"
#include "gui/window/output_folder.h"
#include "gui/window/progress_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace tessaline {

namespace {

// The window's layout is given in twips; 15 twips make one pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QFont arialBold(qreal pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

template <typename Control>
Control *place(Control *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption,
                        const QRect &geometry)
{
    auto *button = place(new QPushButton(caption, parent), name, geometry);
    button->setFont(arialBold(11.25));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, Qt::white);
    button->setPalette(palette);
    return button;
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *box = place(new QGroupBox(caption, parent), name, geometry);
    setBackground(box, Qt::white);
    return box;
}

} // namespace

void MainWindow::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(8040 / 15, 6375 / 15);
    setFont(arialBold(9));
    // The white surfaces keep their dark text under a dark desktop theme.
    setPalette(windowPalette(QApplication::palette()));
    setBackground(this, Qt::white);

    // Created in tab order.
    fileListView = place(new FileListView(this), "ListView1", twips(120, 120, 7800, 2325));
    fileListView->setFont(arialBold(9));
    progressBar = place(new ProgressBar(this), "ProgressBar1", twips(120, 5850, 7800, 405));
    progressBar->setText(QStringLiteral("Progress Bar"));
    intervalGroup = frame(this, "Frame1", QStringLiteral("Split Frequency Options"),
                          twips(120, 3530, 7800, 800));
    intervalMenu = place(new QComboBox(intervalGroup), "Combo1", twips(240, 300, 7335, 345));
    addFilesButton = pushButton(this, "PushButton1", QStringLiteral("Add FLAC File(s)"),
                                twips(120, 2550, 3840, 405));
    addFolderButton =
        pushButton(this, "PushButton4", QStringLiteral("Add All FLAC File(s) In Folder"),
                   twips(4080, 2550, 3840, 405));
    splitButton = pushButton(this, "PushButton2", QStringLiteral("Start Splitting"),
                             twips(120, 5325, 7800, 405));
    clearListButton =
        pushButton(this, "PushButton3", QStringLiteral("Clear List"), twips(120, 3060, 3840, 405));
    loadSamplesButton = pushButton(this, "PushButton5", QStringLiteral("Load Sample/Example Files"),
                                   twips(4080, 3060, 3840, 405));
    outputFolderGroup = frame(this, "Frame2", QStringLiteral("Save Results To This Folder"),
                              twips(120, 4400, 7800, 810));
    outputFolderEdit = place(new QLineEdit(outputFolderGroup), "Text1", twips(240, 300, 6630, 345));
    chooseFolderButton = pushButton(outputFolderGroup, "PushButton6", QStringLiteral("..."),
                                    twips(6960, 300, 600, 345));

    QWidget *const tabOrder[] = {fileListView,      intervalMenu,     addFilesButton,
                                 addFolderButton,   splitButton,      clearListButton,
                                 loadSamplesButton, outputFolderEdit, chooseFolderButton};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    m_returnKeys = new ReturnPressesButtons(this);
    for (QPushButton *button : {addFilesButton, addFolderButton, splitButton, clearListButton,
                                loadSamplesButton, chooseFolderButton})
        m_returnKeys->watch(button);

    if (const QScreen *screen = this->screen()) {
        QRect frameRect(QPoint(), size());
        frameRect.moveCenter(screen->availableGeometry().center());
        move(frameRect.topLeft());
    }
}

// The window keeps the rows; the list shows them and asks for changes. A drop
// is a command like the buttons' commands: closing the window during its scan
// ends the program.
void MainWindow::connectFileList()
{
    m_fileList = new FileList(this);
    m_scans = new ScanRunner(this);
    fileListView->setModel(m_fileList);
    connect(fileListView, &FileListView::rowRemovalRequested, m_fileList, &FileList::removeAt);
    connect(fileListView, &FileListView::rowTextsSwapRequested, m_fileList, &FileList::swapTexts);
    connect(fileListView, &FileListView::filesDropped, this, [this](const QList<QUrl> &urls) {
        runCommand([&urls](CommandContext &context) { addDroppedFiles(context, urls); });
    });
    // The menu's interval when it is one; five minutes for "ask each file".
    connect(fileListView, &FileListView::previewRequested, this, [this](const QString &path) {
        const qint64 seconds = intervalMenu->currentData().toLongLong();
        FlacPlanOptions options;
        options.outputFolder = outputFolderEdit->text();
        showCutPreview(this, path, seconds > 0 ? seconds : 300, options);
    });
}

void MainWindow::connectCommands()
{
    connect(intervalMenu, &QComboBox::currentIndexChanged, this, &MainWindow::intervalChosen);
    connect(outputFolderEdit, &QLineEdit::textChanged, this, &MainWindow::outputFolderEdited);
    connect(splitButton, &QPushButton::clicked, this, &MainWindow::startOrStopRun);
    connect(addFilesButton, &QPushButton::clicked, this, [this] { runCommand(addFilesByDialog); });
    connect(addFolderButton, &QPushButton::clicked, this,
            [this] { runCommand(addFolderByChooser); });
    connect(clearListButton, &QPushButton::clicked, this, [this] { runCommand(clearList); });
    connect(loadSamplesButton, &QPushButton::clicked, this,
            [this] { runCommand(loadSampleFilesCommand); });
    connect(chooseFolderButton, &QPushButton::clicked, this,
            [this] { runCommand(chooseOutputFolder); });
}

} // namespace tessaline
