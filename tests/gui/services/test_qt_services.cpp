// SPDX-License-Identifier: GPL-3.0-or-later
// The real message and input boxes, answered the way a user would.

#include "core/settings/application_title.h"
#include "gui/services/qt_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

using namespace tessaline;

namespace {

// Runs `answer` on the next modal box once it is open.
void whenModalOpens(std::function<void(QWidget *)> answer)
{
    // The boxes block in their own event loop, so this is armed before the blocking call. It polls
    // every 5 ms from inside that loop. The timer has no parent and deletes itself after its first
    // hit; if no modal box opens, it keeps polling.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(box);
        }
    });
    poll->start(5);
}

// Keeps what the box showed after the box has closed. The defaults let a test tell "not set" from
// a value the box really had.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::StandardButton> buttons;
};

// Records the next message box as the user sees it, then presses `press`.
void seeNextBox(SeenBox &seen, QMessageBox::StandardButton press)
{
    // `seen` is captured by reference, which is sound because the caller blocks until the box
    // closes. `press` must be one of the box's buttons, or button() gives null.
    whenModalOpens([&seen, press](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon(), box->textFormat(), {}};
        for (QAbstractButton *button : box->buttons())
            seen.buttons << box->standardButton(button);
        box->button(press)->click();
    });
}

// QDesktopServices calls the slot by its name, "open", with the QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestQtServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void informationIsAPlainOkBox()
    {
        // The box title is expected to be this application title.
        setApplicationTitle(QStringLiteral("Tessaline"));
        QtMessageBoxes boxes;
        SeenBox seen;
        seeNextBox(seen, QMessageBox::Ok);
        // Markup and an ampersand must come back unchanged.
        boxes.information(QStringLiteral("Processing: <b>a&b</b>.flac"));
        QCOMPARE(seen.title, QString("Tessaline"));
        QCOMPARE(seen.text, QString("Processing: <b>a&b</b>.flac"));
        QCOMPARE(seen.format, Qt::PlainText); // a name is never read as markup
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    void errorReportShowsItsLines()
    {
        QtMessageBoxes boxes;
        SeenBox seen;
        seeNextBox(seen, QMessageBox::Ok);
        // Each "\r\n" and each lone "\r" is expected to become "\n": "\r\r" becomes a blank line.
        boxes.errorReport(QStringLiteral("Overflow\r\nin X.Form1.Form_Load at line 180\r\rPlease"));
        QCOMPARE(seen.title, QString("Application Error"));
        QCOMPARE(seen.text, QString("Overflow\nin X.Form1.Form_Load at line 180\n\nPlease"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    void questionAnswersYesOrNo_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void questionAnswersYesOrNo()
    {
        QFETCH(bool, yes);
        setApplicationTitle(QStringLiteral("Tessaline"));
        QtMessageBoxes boxes;
        SeenBox seen;
        // Starts as Critical so that NoIcon afterwards proves the box set it.
        seen.icon = QMessageBox::Critical;
        seeNextBox(seen, yes ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(boxes.question(QStringLiteral("Remove?")), yes);
        // A plain question: no icon, the program's title.
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.title, QStringLiteral("Tessaline"));
        QCOMPARE(seen.text, QStringLiteral("Remove?"));
        // Button order depends on the platform's layout, so the buttons are sorted. Yes (0x4000)
        // sorts before No (0x10000).
        std::sort(seen.buttons.begin(), seen.buttons.end());
        QCOMPARE(seen.buttons,
                 QList<QMessageBox::StandardButton>({QMessageBox::Yes, QMessageBox::No}));
    }

    void inputBoxOffersItsDefault_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // A null `typed` leaves the offered "120:00" in place. Cancelling gives an empty string,
        // so getText cannot tell a cancel from an empty answer.
        QTest::newRow("default taken") << true << QString() << "120:00";
        QTest::newRow("typed") << true << "7:30"
                               << "7:30";
        QTest::newRow("cancelled") << false << "7:30"
                                   << "";
    }

    void inputBoxOffersItsDefault()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        setApplicationTitle(QStringLiteral("Tessaline"));
        QtInputBox input;
        QString title, label, offered;
        whenModalOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QInputDialog *>(widget);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            label = dialog->labelText();
            offered = dialog->textValue();
            // isNull tells QString() from "". Only the default row skips typing.
            if (!typed.isNull())
                dialog->setTextValue(typed);
            accept ? dialog->accept() : dialog->reject();
        });
        QCOMPARE(input.getText(QStringLiteral("Enter Time (Default = 2 hours)"),
                               QStringLiteral("120:00")),
                 result);
        QCOMPARE(title, QString("Tessaline"));
        QCOMPARE(label, QString("Enter Time (Default = 2 hours)"));
        QCOMPARE(offered, QString("120:00"));
    }

    // The time box tells a cancel from an empty answer and shows its title.
    void askTextTellsCancelFromEmpty_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answered");
        // An empty answer that is accepted still has a value, unlike a cancel.
        QTest::newRow("empty answer") << true << "" << true;
        QTest::newRow("typed") << true << "7:30" << true;
        QTest::newRow("cancelled") << false << "7:30" << false;
    }

    void askTextTellsCancelFromEmpty()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(bool, answered);
        QtInputBox input;
        QString title, offered;
        whenModalOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QInputDialog *>(widget);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            offered = dialog->textValue();
            dialog->setTextValue(typed);
            accept ? dialog->accept() : dialog->reject();
        });
        const std::optional<QString> answer =
            input.askText(QStringLiteral("a.flac - Tessaline"), QStringLiteral("Enter Time"),
                          QStringLiteral("abc"));
        QCOMPARE(answer.has_value(), answered);
        if (answered)
            QCOMPARE(*answer, typed);
        QCOMPARE(title, QString("a.flac - Tessaline"));
        QCOMPARE(offered, QString("abc"));
    }

    // A box is wide enough for its title, and in the window's font family.
    void boxesFitTheirTitle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("information") << "information";
        QTest::newRow("question") << "question";
        QTest::newRow("error report") << "error report";
        QTest::newRow("time box") << "time box";
    }

    void boxesFitTheirTitle()
    {
        QFETCH(QString, kind);
        // A long title and a 9-point serif font on the parent. Each box must inherit that family
        // and be wide enough for the title.
        const QString longTitle =
            QStringLiteral("Tessaline Lossless Audio Splitter Deluxe - an album track.flac");
        setApplicationTitle(longTitle);
        QWidget window;
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(9);
        window.setFont(font);
        QtMessageBoxes boxes(&window);
        QtInputBox input(&window);
        int width = 0;
        QString title, family;
        whenModalOpens([&](QWidget *box) {
            width = box->width();
            title = box->windowTitle();
            family = box->font().family();
            // A message box is closed with its first button. The input dialog is rejected through
            // a queued call, so reject runs after this lambda returns, inside the dialog's own
            // loop.
            if (auto *message = qobject_cast<QMessageBox *>(box))
                message->buttons().first()->click();
            else
                QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        });
        if (kind == "information")
            boxes.information(QStringLiteral("Done."));
        else if (kind == "question")
            boxes.question(QStringLiteral("Go?"));
        else if (kind == "error report")
            boxes.errorReport(QStringLiteral("x"));
        else
            input.askText(longTitle, QStringLiteral("Enter Time"), QStringLiteral("1:00"));
        QVERIFY(!title.isEmpty());
        // Measures the title in bold in the box's font family and takes that as the width the
        // title needs; the box must be wider.
        QFont titleFont(family);
        titleFont.setBold(true);
        QVERIFY2(width > QFontMetrics(titleFont).horizontalAdvance(title),
                 qPrintable(QStringLiteral("%1 px for \"%2\"").arg(width).arg(title)));
        QCOMPARE(family, window.font().family());
    }

    void browserHandsTheAddressToTheDesktop()
    {
        UrlCatcher catcher;
        // Sends https openings to the catcher instead of the desktop. It is unset before the
        // comparison, so a failed check does not leave it in place.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        DesktopBrowser browser;
        browser.open(QUrl(QStringLiteral("https://tessaline.example/")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://tessaline.example/")});
    }
};

QTEST_MAIN(TestQtServices)
#include "test_qt_services.moc"
