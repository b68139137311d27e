// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"
#include "core/list/scan_runner.h"
#include "core/run/split_option_list.h"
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
#include <QMenu>
#include <QMenuBar>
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
    return button;
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    return place(new QGroupBox(caption, parent), name, geometry);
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
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MenuBar"));
    // The desktop's menu font, not the controls' Arial bold; and always in the
    // window, where the controls make room for it.
    menuBar->setFont(QApplication::font("QMenuBar"));
    menuBar->setNativeMenuBar(false);
    placeControls();
    applyColours();
    nameControls();
    for (QWidget *control :
         {static_cast<QWidget *>(fileListView), static_cast<QWidget *>(progressBar),
          static_cast<QWidget *>(intervalGroup), static_cast<QWidget *>(addFilesButton),
          static_cast<QWidget *>(addFolderButton), static_cast<QWidget *>(splitButton),
          static_cast<QWidget *>(clearListButton), static_cast<QWidget *>(loadSamplesButton),
          static_cast<QWidget *>(outputFolderGroup)})
        m_places.append({control, control->geometry()});
    setUpKeyboard();
}

// Every control at its place, created in tab order.
void MainWindow::placeControls()
{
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
}

// Names for screen readers where the caption says nothing or sits on a frame.
void MainWindow::nameControls()
{
    progressBar->setAccessibleName(QStringLiteral("Progress"));
    chooseFolderButton->setAccessibleName(QStringLiteral("Choose output folder"));
    chooseFolderButton->setToolTip(QStringLiteral("Choose output folder"));
    intervalMenu->setAccessibleName(intervalGroup->title());
    outputFolderEdit->setAccessibleName(outputFolderGroup->title());
}

void MainWindow::setUpKeyboard()
{
    // The keyboard follows the work: files, interval, folder, start; then the
    // list's other buttons.
    QWidget *const tabOrder[] = {fileListView, addFilesButton,   addFolderButton,
                                 intervalMenu, outputFolderEdit, chooseFolderButton,
                                 splitButton,  clearListButton,  loadSamplesButton};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    m_returnKeys = new ReturnPressesButtons(this);
    for (QPushButton *button : {addFilesButton, addFolderButton, splitButton, clearListButton,
                                loadSamplesButton, chooseFolderButton})
        m_returnKeys->watch(button);
}

// The desktop's palette, with the window's white surfaces where its text
// reads on white; a skin's button face instead of white where a skin is used.
void MainWindow::applyColours()
{
    const QPalette palette = windowPalette(QApplication::palette());
    setPalette(palette);
    // Menus open as windows of their own, which take the application's
    // palette unless given the window's.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setPalette(palette);
    const QColor surface = m_skinned
                               ? palette.color(QPalette::Button)
                               : surfaceColour(palette, QPalette::Window, QPalette::WindowText);
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(intervalGroup),
                            static_cast<QWidget *>(outputFolderGroup)})
        setBackground(widget, surface);
    const QColor face = surfaceColour(palette, QPalette::Button, QPalette::ButtonText);
    for (QPushButton *button : {addFilesButton, addFolderButton, splitButton, clearListButton,
                                loadSamplesButton, chooseFolderButton}) {
        QPalette own = button->palette();
        own.setColor(QPalette::Button, face);
        button->setPalette(own);
    }
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The desktop changed its theme: the window follows, as other programs do.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
    return handled;
}

void MainWindow::centreOnScreen()
{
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
    // Planned as a run would cut it: the menu's interval when it is one (five
    // minutes for "ask each file") and the stored split options.
    connect(fileListView, &FileListView::previewRequested, this, &MainWindow::previewFile);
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
    createMenus();
    placeBelowMenuBar();
    menuBar->installEventFilter(this);
    followSplitOptions();
}

} // namespace tessaline
