// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/services/qt_services.h"

#include "core/settings/application_title.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>

namespace tessaline {

namespace {

// Builds a modal box whose text has its line breaks normalised by displayText, widens it to fit
// its title, then runs it; the return value is the standard button that closed it, so callers
// compare it with QMessageBox::Yes or Ok.
int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, displayText(text), buttons, parent);
    // Paths and error texts are shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // The width has to be added before exec, which sizes the box from its layout.
    fitBoxToTitle(&box, parent);
    return box.exec();
}

// Room beside a title for the window manager's icon and buttons.
constexpr int TitleBarExtras = 140;

} // namespace

// Only the font family comes from the parent; the box keeps its own point size. The title is
// measured in bold: a title 200 pixels wide asks for 200 + 140 = 340 pixels.
void fitBoxToTitle(QWidget *box, QWidget *parent)
{
    if (parent) {
        QFont font = box->font();
        font.setFamily(parent->font().family());
        box->setFont(font);
    }
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int wanted =
        QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + TitleBarExtras;
    // The boxes fix their own size from their layouts, so the room goes there.
    auto *room = new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A QMessageBox lays itself out on a grid. The spacer goes in a new last row that spans every
    // column, so the whole box gets the width. Its height of 0 with a Fixed vertical policy adds
    // no height.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (box->layout()) {
        box->layout()->addItem(room);
    } else {
        // An input dialog lays itself out when shown; its label widens it.
        delete room;
        // The left margin is counted once for each side. With wanted = 340 and a margin of 9, the
        // label gets at least 322 pixels, so the dialog comes to about 340.
        const int margins = 2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        if (auto *label = box->findChild<QLabel *>())
            label->setMinimumWidth(wanted - margins);
        else
            box->setMinimumWidth(qMax(box->minimumWidth(), wanted));
    }
}

// "\r\n" is replaced before single "\r"s; the other way round, "a\r\nb" would become "a\n\nb",
// with an empty line between the two.
QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void QtMessageBoxes::information(const QString &text)
{
    showBox(m_parent, QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
}

void QtMessageBoxes::errorReport(const QString &text)
{
    showBox(m_parent, QMessageBox::Warning, QStringLiteral("Application Error"), text,
            QMessageBox::Ok);
}

// Any result other than Yes, such as No or a box that was closed, counts as false.
bool QtMessageBoxes::question(const QString &text)
{
    return showBox(m_parent, QMessageBox::NoIcon, applicationTitle(), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Both a cancelled box and a window that went away while the box was open give an empty string
// here. Only askText tells these apart from an empty answer.
QString QtInputBox::getText(const QString &prompt, const QString &defaultText)
{
    return askText(applicationTitle(), prompt, defaultText).value_or(QString());
}

std::optional<QString> QtInputBox::askText(const QString &title, const QString &prompt,
                                           const QString &defaultText)
{
    // The window may go while the box is open; the box then goes with it.
    const QPointer<QInputDialog> dialog = new QInputDialog(m_parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    dialog->setInputMode(QInputDialog::TextInput);
    fitBoxToTitle(dialog, m_parent);
    // exec runs a nested event loop. If the parent is deleted meanwhile, the dialog goes with it
    // and the QPointer reads null.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    // The text is read before the dialog is deleted. The explicit delete stops each question from
    // leaving a dialog under the parent until the parent itself goes.
    const QString text = dialog->textValue();
    delete dialog;
    if (!accepted)
        return std::nullopt;
    return text;
}

void DesktopBrowser::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// Unlike open, this passes on whether openUrl succeeded.
bool DesktopBrowser::openFolder(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

double SystemRandom::next()
{
    // generateDouble gives a value in [0, 1).
    return QRandomGenerator::global()->generateDouble();
}

} // namespace tessaline
