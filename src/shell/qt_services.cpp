/*
 * Qt implementations of the platform services: message boxes, an input box, a browser opener and a
 * random source. Every message box goes through showBox, which normalises line breaks with
 * displayText and shows the text as plain text. Each dialog is parented to the m_parent its object
 * holds, and all of them except the error report are titled with the application title.
 */
#include "shell/qt_services.h"

#include "shell/application_title.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QUrl>

namespace tessaline {

namespace {

int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, displayText(text), buttons, parent);
    // Paths and error texts are shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

QString displayText(const QString &text)
{
    QString shown = text;
    // CRLF pairs are replaced first, so each pair becomes one line break; replacing lone CRs first
    // would turn every pair into two breaks.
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

bool QtMessageBoxes::question(const QString &text)
{
    return showBox(m_parent, QMessageBox::NoIcon, applicationTitle(), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtInputBox::getText(const QString &prompt, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, applicationTitle(), prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    // A cancel and an accepted empty entry both return an empty string.
    return ok ? text : QString();
}

void DesktopBrowser::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

double SystemRandom::next()
{
    return QRandomGenerator::global()->generateDouble();
}

} // namespace tessaline
