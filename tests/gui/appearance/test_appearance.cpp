// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window_fakes.h"

#include "gui/appearance/appearance.h"
#include "gui/window/main_window.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// A 32 x 32 cursor file with its hot spot at (9, 2), as a drawing program saves it.
QByteArray cursorFileBytes()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(8, 1, 4, 20, Qt::black);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt writes the image as an icon file; the bytes patched below turn it into a cursor, whose
    // header has the same layout: the type word sits at offset 2 and the first directory entry
    // starts at 6, so that entry's words at 10 and 12 are read as the hot spot.
    QImageWriter writer(&buffer, "ico");
    // If the write fails, an empty array is returned before any header byte is touched.
    if (!writer.write(image))
        return {};
    qToLittleEndian<quint16>(2, bytes.data() + 2);  // a cursor, not an icon
    qToLittleEndian<quint16>(9, bytes.data() + 10); // hot spot x
    qToLittleEndian<quint16>(2, bytes.data() + 12); // hot spot y
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first, so a path under a folder that does not exist yet can still
    // be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void moveOver(QWidget *widget, QPoint at = {})
{
    // A null point stands for the widget's centre.
    QTest::mouseMove(widget, at.isNull() ? widget->rect().center() : at);
}

const QString ButtonNames[] = {"PushButton1", "PushButton2", "PushButton3",
                               "PushButton4", "PushButton5", "PushButton6"};

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every test row, so forgetSettings runs before each window below is
    // made.
    void init() { forgetSettings(); }

    void pointerFollowsTheButtons_data()
    {
        QTest::addColumn<QString>("cursorFile"); // none, good, broken
        QTest::addColumn<bool>("busy");
        // Text that the single error report must contain; an empty string means no report at all.
        QTest::addColumn<QString>("reports");

        QTest::newRow("no cursor file") << "none" << false << "";
        QTest::newRow("cursor file") << "good" << false << "";
        QTest::newRow("broken cursor file") << "broken" << false << "at line 106";
        QTest::newRow("cursor file, busy") << "good" << true << "";
        QTest::newRow("no cursor file, busy") << "none" << true << "";
    }

    void pointerFollowsTheButtons()
    {
        QFETCH(QString, cursorFile);
        QFETCH(bool, busy);
        QFETCH(QString, reports);
        QTemporaryDir dir;
        // Only the good and broken rows write this file, so in the none rows the window is given a
        // cursor path that does not exist.
        const QString cursorPath = dir.filePath("HAND-M.CUR");
        if (cursorFile == "good")
            QVERIFY(writeFile(cursorPath, cursorFileBytes()));
        else if (cursorFile == "broken")
            QVERIFY(writeFile(cursorPath, "not a cursor at all"));

        Fakes fakes;
        // The skin path lies under a folder of the temporary directory that is never made, so
        // these windows start without a skin.
        MainWindow window(fakes.services(), {dir.filePath("x/o.cjs"), cursorPath});
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A broken cursor must give exactly one report, raised during start-up, and the other rows
        // must give none.
        if (reports.isEmpty()) {
            QCOMPARE(fakes.messages.reports, QStringList());
        } else {
            QCOMPARE(fakes.messages.reports.size(), 1);
            QVERIFY(fakes.messages.reports.first().contains("Form1.Form_Load " + reports));
        }
        window.setBusy(busy);

        // Busy wins over the hand: with a loaded cursor and busy set, the buttons show the wait
        // pointer.
        const bool hand = cursorFile == "good" && !busy;
        const Qt::CursorShape idle = busy ? Qt::WaitCursor : Qt::ArrowCursor;
        for (const QString &name : ButtonNames) {
            auto *button = window.findChild<QPushButton *>(name);
            moveOver(window.intervalGroup, QPoint(3, 30)); // back to a frame's surface first
            // Over the frame the window shows the idle shape before each button is entered, so the
            // change seen on the button is its own.
            QCOMPARE(window.cursor().shape(), idle);
            moveOver(button);
            const QCursor shown = button->cursor(); // the buttons show the window's pointer
            if (hand) {
                QCOMPARE(shown.shape(), Qt::BitmapCursor);
                // The hot spot and size match what cursorFileBytes wrote, so the file's own values
                // reached the pointer.
                QCOMPARE(shown.hotSpot(), QPoint(9, 2));
                QCOMPARE(shown.pixmap().size(), QSize(32, 32));
            } else {
                QCOMPARE(shown.shape(), idle);
            }
        }
        // Leaving a button over the window's own surface (below the menu bar)
        // or over the menu bar brings the arrow back.
        moveOver(window.splitButton);
        moveOver(&window, QPoint(2, window.menuBar->height() + 2));
        QCOMPARE(window.cursor().shape(), idle);
        moveOver(window.splitButton);
        moveOver(window.menuBar, QPoint(window.menuBar->width() - 2, 2));
        QCOMPARE(window.cursor().shape(), idle);
        moveOver(window.chooseFolderButton);
        moveOver(window.outputFolderGroup, QPoint(3, 30));
        QCOMPARE(window.cursor().shape(), idle);

        // The list, the menu and the text box leave the pointer as it is.
        moveOver(window.addFilesButton);
        // Whatever the button gave, hand or idle, becomes the shape expected after the moves
        // below.
        const Qt::CursorShape overButton = window.cursor().shape();
        moveOver(window.intervalMenu);
        moveOver(window.outputFolderEdit);
        QCOMPARE(window.cursor().shape(), overButton);

        window.setBusy(false);
        // Clearing busy leaves the arrow in every row, whatever was shown before.
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void shippedHandCursorLoads()
    {
        // The built program finds the shipped cursor beside itself.
        const QString shipped = QStringLiteral(TESSALINE_BIN_DIR "/HAND-M.CUR");
        // TESSALINE_BIN_DIR comes from the build; installed() must resolve the hand cursor to the
        // file beside the program.
        QCOMPARE(AppearanceFiles::installed().handCursor, shipped);
        const Result<QCursor> loaded = loadHandCursor(shipped);
        // The Result converts to true only when loading succeeded, and only then is it
        // dereferenced.
        QVERIFY(loaded);
        const QCursor hand = *loaded;
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.pixmap().size(), QSize(32, 32));
        QCOMPARE(hand.hotSpot(), QPoint(5, 0)); // the finger tip
    }

    void windowIsPlainWithoutSkin()
    {
        QTemporaryDir dir;
        // A directory stands where the skin file is looked for.
        QVERIFY(QDir().mkpath(dir.filePath("x/o.cjs"))); // a folder is not a skin
        Fakes fakes;
        MainWindow window(fakes.services(), {dir.filePath("x/o.cjs"), dir.filePath("HAND-M.CUR")});
        window.startUp();
        // Without a skin the style sheet stays empty and the window and both frames are white.
        QCOMPARE(window.styleSheet(), QString());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
        for (QGroupBox *frame : {window.intervalGroup, window.outputFolderGroup})
            QCOMPARE(frame->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(fakes.messages.reports, QStringList());
    }

    void skinGivesButtonFaceAndItsSheet()
    {
        QTemporaryDir dir;
        const QByteArray sheet = "QPushButton { color: rgb(1, 2, 3); }\n";
        QVERIFY(writeFile(dir.filePath("x/o.cjs"), sheet));
        Fakes fakes;
        MainWindow window(fakes.services(), {dir.filePath("x/o.cjs"), dir.filePath("HAND-M.CUR")});
        window.startUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        // The face must differ from white, or the next check could also pass for a window left
        // plain.
        QVERIFY(buttonFace != QColor(Qt::white));
        QCOMPARE(window.palette().color(QPalette::Window), buttonFace);
        for (QGroupBox *frame : {window.intervalGroup, window.outputFolderGroup})
            QCOMPARE(frame->palette().color(QPalette::Window), buttonFace);
        // The window carries the file's text unchanged as its style sheet.
        QCOMPARE(window.styleSheet(), QString::fromUtf8(sheet));
        // The sheet's button text colour reaches the split button's palette.
        QCOMPARE(window.splitButton->palette().color(QPalette::ButtonText), QColor(1, 2, 3));
        QCOMPARE(fakes.messages.reports, QStringList());
        // The rest of the start-up is not disturbed by the skin.
        QCOMPARE(window.intervalMenu->currentIndex(), 11);
    }
};

// QTEST_MAIN builds a full QApplication, which the windows and mouse moves need.
QTEST_MAIN(TestAppearance)
#include "test_appearance.moc"
