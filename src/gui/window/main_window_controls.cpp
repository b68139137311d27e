#include "gui/appearance/window_palette.h"
#include "gui/list/file_list_view.h"
#include "gui/list/list_commands.h"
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

void Form1::createControls()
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

    // Created in tab order, so that the focus chain follows the designer's.
    ListView1 = place(new FileListView(this), "ListView1", twips(120, 120, 7800, 2325));
    ListView1->setFont(arialBold(9));
    ProgressBar1 = place(new ProgressBar(this), "ProgressBar1", twips(120, 5850, 7800, 405));
    ProgressBar1->setText(QStringLiteral("Progress Bar"));
    Frame1 = frame(this, "Frame1", QStringLiteral("Split Frequency Options"),
                   twips(120, 3530, 7800, 800));
    Combo1 = place(new QComboBox(Frame1), "Combo1", twips(240, 300, 7335, 345));
    PushButton1 = pushButton(this, "PushButton1", QStringLiteral("Add FLAC File(s)"),
                             twips(120, 2550, 3840, 405));
    PushButton4 = pushButton(this, "PushButton4", QStringLiteral("Add All FLAC File(s) In Folder"),
                             twips(4080, 2550, 3840, 405));
    PushButton2 = pushButton(this, "PushButton2", QStringLiteral("Start Splitting"),
                             twips(120, 5325, 7800, 405));
    PushButton3 =
        pushButton(this, "PushButton3", QStringLiteral("Clear List"), twips(120, 3060, 3840, 405));
    PushButton5 = pushButton(this, "PushButton5", QStringLiteral("Load Sample/Example Files"),
                             twips(4080, 3060, 3840, 405));
    Frame2 = frame(this, "Frame2", QStringLiteral("Save Results To This Folder"),
                   twips(120, 4400, 7800, 810));
    Text1 = place(new QLineEdit(Frame2), "Text1", twips(240, 300, 6630, 345));
    PushButton6 =
        pushButton(Frame2, "PushButton6", QStringLiteral("..."), twips(6960, 300, 600, 345));

    QWidget *const tabOrder[] = {ListView1,   Combo1,      PushButton1, PushButton4, PushButton2,
                                 PushButton3, PushButton5, Text1,       PushButton6};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    m_returnKeys = new ReturnPressesButtons(this);
    for (QPushButton *button :
         {PushButton1, PushButton4, PushButton2, PushButton3, PushButton5, PushButton6})
        m_returnKeys->watch(button);

    if (const QScreen *screen = this->screen()) {
        QRect frameRect(QPoint(), size());
        frameRect.moveCenter(screen->availableGeometry().center());
        move(frameRect.topLeft());
    }
}

void Form1::connectCommands()
{
    connect(Combo1, &QComboBox::currentIndexChanged, this, &Form1::Combo1_Click);
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton1, &QPushButton::clicked, this, [this] { runCommand(addFilesByDialog); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { runCommand(addFolderByChooser); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { runCommand(clearList); });
    connect(PushButton5, &QPushButton::clicked, this,
            [this] { runCommand(loadSampleFilesCommand); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { runCommand(chooseOutputFolder); });
}

} // namespace tessaline
