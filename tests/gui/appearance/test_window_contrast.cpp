// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the window readable (WCAG AA, 4.5:1) whatever the desktop's
// palette: the window is photographed and each control's text measured
// against what lies behind it.

#include "main_window_fakes.h"

#include "core/list/file_list.h"
#include "gui/list/file_list_view.h"
#include "gui/window/progress_bar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <cmath>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// WCAG relative luminance: each 0 to 255 channel is scaled to 0 to 1, linearised from sRGB and
// then weighted, so white gives 1.0 and black gives 0.0.
double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        // Small values are linear; above the 0.04045 knee the sRGB curve is undone, so 128 gives
        // 0.502 and then about 0.216.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05, so the order of a and b does not matter; white on black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The text's colour is the pixel farthest from the background, which is the
// colour most of the text's box shows.
struct Reading
{
    QRgb background = 0;
    QRgb text = 0;
    // Starting at 1 means a box of a single colour reports ratio 1 and leaves text at 0.
    double ratio = 1;
};

Reading read(const QImage &image, const QRect &box)
{
    // Counts each colour once per pixel; alpha is forced opaque, so colours that differ only in
    // alpha are counted together.
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    Reading reading;
    int most = 0;
    // The most frequent colour becomes the background; on a tie, the first one the hash yields
    // wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    // Then the colour with the greatest contrast against that background is taken as the text: 90
    // white and 10 black pixels give a white background, black text and ratio 21.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.text = it.key();
        }
    }
    return reading;
}

// Builds each named desktop palette by hand; any name other than light, Fusion dark and darker
// falls through to the Adwaita one, which is how Adwaita-dark is reached.
QPalette desktopPalette(const QString &name)
{
    if (name == "light")
        return QApplication::style()->standardPalette();
    // qt6ct with Fusion and a dark scheme: pale grey text on dark grey.
    QPalette fusionDark(QColor(0xd3, 0xd3, 0xd3), QColor(0x35, 0x35, 0x35),
                        QColor(0x50, 0x50, 0x50), QColor(0x20, 0x20, 0x20),
                        QColor(0x2a, 0x2a, 0x2a), QColor(0xe0, 0xe0, 0xe0), Qt::white,
                        QColor(0x1e, 0x1e, 0x1e), QColor(0x2d, 0x2d, 0x2d));
    // The nine-colour constructor sets window text, button, light, dark, mid, text, bright text,
    // base and window in that order; the roles set next replace what it gave them.
    fusionDark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    fusionDark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    fusionDark.setColor(QPalette::HighlightedText, Qt::white);
    if (name == "Fusion dark")
        return fusionDark;
    // qt6ct's "darker" colour scheme: white text, near-black window, grey
    // disabled texts.
    QPalette darker(Qt::white, QColor(0x42, 0x42, 0x45), QColor(0x97, 0x97, 0x97),
                    QColor(0x40, 0x3f, 0x3e), QColor(0x4a, 0x49, 0x47), Qt::white, Qt::white,
                    QColor(0x3d, 0x3d, 0x3d), QColor(0x22, 0x20, 0x20));
    darker.setColor(QPalette::ButtonText, Qt::white);
    darker.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8a));
    darker.setColor(QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9));
    // Only the Disabled group's texts change, to the grey that the disabled rows of the tests
    // measure.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        darker.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    if (name == "darker")
        return darker;
    // GTK's Adwaita-dark through the GTK platform theme: white text.
    QPalette adwaita(Qt::white, QColor(0x30, 0x30, 0x30), QColor(0x45, 0x45, 0x45),
                     QColor(0x1b, 0x1b, 0x1b), QColor(0x28, 0x28, 0x28), Qt::white, Qt::white,
                     QColor(0x1e, 0x1e, 0x1e), QColor(0x24, 0x24, 0x24));
    adwaita.setColor(QPalette::ButtonText, Qt::white);
    adwaita.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    adwaita.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        adwaita.setColor(QPalette::Disabled, role, QColor(0x91, 0x91, 0x91));
    return adwaita;
}

// Where a control draws its text, in the window's coordinates.
QRect textBox(MainWindow &form, const QString &control)
{
    // The object name is the control's first word, so "ListView1 header" and "ListView1 row" both
    // find ListView1.
    QWidget *widget = form.findChild<QWidget *>(control.section(u' ', 0, 0));
    // An unknown name gives an empty rectangle, which the caller's check rejects.
    if (!widget)
        return {};
    QRect box;
    // The box is in the coordinates of on, which stays the widget itself unless the list's header
    // or viewport draws the text.
    QWidget *on = widget;
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // The text is measured with mnemonics shown, so an ampersand marker is not counted, and is
        // then centred in the button.
        const QSize size = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        box = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, button->rect());
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.lineWidth = 1;
        option.textAlignment = frame->alignment();
        // The style is asked where it puts the label when both the frame and the label are
        // present.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        box = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                             frame);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        option.subControls = QStyle::SC_All;
        // The combo's text is taken to fill the edit field the style reports.
        box = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                             QStyle::SC_ComboBoxEditField, combo);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        box = edit->rect().adjusted(3, 3, -3, -3);
    } else if (auto *bar = qobject_cast<ProgressBar *>(widget)) {
        const QSize size = bar->fontMetrics().size(0, bar->text());
        box = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, bar->rect());
    } else if (auto *list = qobject_cast<FileListView *>(widget)) {
        // The heading "FLAC File(s)" and the first row.
        QHeaderView *header = list->header();
        // The header text sits left-aligned and vertically centred in the first section, inside
        // the style's header margin.
        if (control.endsWith("header")) {
            on = header;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin);
            const QString title = list->model()->headerData(0, Qt::Horizontal).toString();
            const QSize size(header->fontMetrics().horizontalAdvance(title),
                             header->fontMetrics().height());
            box = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, size,
                                      QRect(0, 0, header->sectionSize(0), header->height())
                                          .adjusted(margin, 0, -margin, 0));
        } else {
            on = list->viewport();
            box = list->visualRect(list->model()->index(0, 0)).adjusted(2, 1, -2, -1);
        }
    }
    // The box is mapped into the window and grown by one pixel each way, so the text's edges and
    // some background fall inside it.
    return QRect(on->mapTo(&form, box.topLeft()), box.size()).adjusted(-1, -1, 1, 1);
}

} // namespace

class TestWindowContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { forgetSettings(); }
    // Restores the standard palette after each row, so a dark one does not carry into the next.
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void everyTextIsReadable_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("disabled"); // as during a run
        // Object names of every control that shows text; the list is measured once for its header
        // and once for its first row.
        const QStringList controls = {
            "PushButton1",  "PushButton4",      "PushButton2",  "PushButton3", "PushButton5",
            "PushButton6",  "Frame1",           "Frame2",       "Combo1",      "Text1",
            "ProgressBar1", "ListView1 header", "ListView1 row"};
        // These controls are measured a second time while disabled.
        const QStringList disabledDuringRun = {"PushButton3", "PushButton5", "PushButton6",
                                               "Combo1", "Text1"};
        // "after start": the desktop changes its theme while the window is open.
        for (const QString &palette : Palettes) {
            // Each palette gets one row per control, then a disabled row for each control in the
            // second list.
            for (const QString &control : controls)
                QTest::addRow("%s, %s", qPrintable(palette), qPrintable(control))
                    << palette << control << false;
            for (const QString &control : disabledDuringRun)
                QTest::addRow("%s, %s disabled", qPrintable(palette), qPrintable(control))
                    << palette << control << true;
        }
    }

    void everyTextIsReadable()
    {
        QFETCH(QString, palette);
        QFETCH(QString, control);
        QFETCH(bool, disabled);
        // An after-start name is the base palette plus " after start", twelve characters that
        // chopped(12) removes, so "Adwaita-dark after start" becomes "Adwaita-dark".
        const bool afterStart = palette.endsWith(" after start");
        // Other rows set the palette before the window exists; after-start rows set it only once
        // start-up is over.
        if (!afterStart)
            QApplication::setPalette(desktopPalette(palette));
        Fakes fakes;
        MainWindow form(fakes.services(), noAppearanceFiles());
        form.startUp();
        if (afterStart)
            QApplication::setPalette(desktopPalette(palette.chopped(12)));
        // A file is added so the list has a first row to measure.
        form.fileList()->add(QStringLiteral("/music/Album/01 Opening.flac"));
        if (disabled)
            form.findChild<QWidget *>(control.section(u' ', 0, 0))->setEnabled(false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The window is rendered to an image, and the text box is read from that image.
        const QImage picture = form.grab().toImage();
        const QRect box = textBox(form, control);
        // The box must be found and lie wholly inside the picture before its pixels are read.
        QVERIFY2(!box.isEmpty() && picture.rect().contains(box), qPrintable(control));
        const Reading reading = read(picture, box);
        // 4.5:1 is the WCAG AA level for normal text; on failure the message gives the colours and
        // ratio found.
        QVERIFY2(reading.ratio >= 4.5,
                 qPrintable(QStringLiteral("text %1 on %2: %3:1")
                                .arg(QColor(reading.text).name(), QColor(reading.background).name())
                                .arg(reading.ratio, 0, 'f', 2)));
        // The window follows the desktop: a dark desktop gives a dark window
        // (a light one stays light), as its menus and dialogs are.
        const bool darkDesktop = !palette.startsWith("light");
        // A lightness under 0.5 counts as dark; only the light palette may give a light window and
        // base.
        QCOMPARE(form.palette().color(QPalette::Window).lightnessF() < 0.5, darkDesktop);
        QCOMPARE(form.palette().color(QPalette::Base).lightnessF() < 0.5, darkDesktop);
    }

    // The menus: the bar's titles, the entries, the check box of Lossless
    // Copy ticked and unticked, and an entry disabled during a run.
    void menusAreReadable_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("item");
        for (const QString &palette : Palettes)
            for (const QString item :
                 {"bar title", "entry", "check box unticked", "check box ticked", "disabled entry"})
                QTest::addRow("%s, %s", qPrintable(palette), qPrintable(item)) << palette << item;
    }
    void menusAreReadable()
    {
        QFETCH(QString, palette);
        QFETCH(QString, item);
        const bool afterStart = palette.endsWith(" after start");
        if (!afterStart)
            QApplication::setPalette(desktopPalette(palette));
        Fakes fakes;
        MainWindow form(fakes.services(), noAppearanceFiles());
        form.startUp();
        if (afterStart)
            QApplication::setPalette(desktopPalette(palette.chopped(12)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QImage picture;
        QRect box;
        // The bar title is read from the window's image; only the top-left corner needs mapping,
        // since the size is kept.
        if (item == "bar title") {
            picture = form.grab().toImage();
            box = form.menuBar->actionGeometry(form.splitMenu->menuAction());
            box.moveTopLeft(form.menuBar->mapTo(&form, box.topLeft()));
        } else {
            // The check box rows measure the Lossless Copy action; the disabled row swaps in the
            // options action and disables it.
            QAction *action = item == "entry" ? form.splitAction : form.losslessCopyAction;
            if (item == "disabled entry") {
                action = form.splitOptionsAction;
                action->setEnabled(false);
            }
            // Every menu row sets the tick, so it is ticked only in the ticked row.
            form.losslessCopyAction->setChecked(item == "check box ticked");
            // The menu opens just below the menu bar and is photographed on its own, so its boxes
            // stay in the menu's coordinates.
            form.splitMenu->popup(form.mapToGlobal(QPoint(0, form.menuBar->height())));
            QVERIFY(QTest::qWaitForWindowExposed(form.splitMenu));
            picture = form.splitMenu->grab().toImage();
            const QRect entry = form.splitMenu->actionGeometry(action);
            // The box sits at the entry's left, before its text.
            const int textLeft = entry.left() + entry.height() + 8;
            // Check box rows measure the part before textLeft, and all other rows the text after
            // it.
            box = item.startsWith("check box")
                      ? QRect(entry.left(), entry.top(), textLeft - entry.left(), entry.height())
                      : entry.adjusted(textLeft - entry.left(), 0, 0, 0);
            // The menu is closed again so the next row starts with no menu open.
            form.splitMenu->hide();
        }
        QVERIFY2(!box.isEmpty() && picture.rect().contains(box), qPrintable(item));
        const Reading reading = read(picture, box);
        QVERIFY2(reading.ratio >= 4.5, qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                                      .arg(item, QColor(reading.text).name(),
                                                           QColor(reading.background).name())
                                                      .arg(reading.ratio, 0, 'f', 2)));
    }

private:
    // The last name stands for Adwaita-dark applied after start-up, which exercises the afterStart
    // branch of both tests.
    const QStringList Palettes = {"light", "Fusion dark", "darker", "Adwaita-dark",
                                  "Adwaita-dark after start"};
};

QTEST_MAIN(TestWindowContrast)
#include "test_window_contrast.moc"
