// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/platform_services.h"

class QWidget;

namespace tessaline {

// QMessageBox, titled with the application title; failure reports titled
// "Application Error" with the exclamation icon.
class QtMessageBoxes : public MessageBoxes
{
public:
    explicit QtMessageBoxes(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void information(const QString &text) override;
    void errorReport(const QString &text) override;
    bool question(const QString &text) override;

private:
    QWidget *m_parent;
};

// A box as wide as its title needs (a window manager cuts a long title
// short), in the family of the parent window's font.
void fitBoxToTitle(QWidget *box, QWidget *parent);

// The report texts break lines with "\r\n" and "\r"; a message box breaks them with "\n".
QString displayText(const QString &text);

class QtInputBox : public InputBox
{
public:
    explicit QtInputBox(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    QString getText(const QString &prompt, const QString &defaultText) override;
    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &defaultText) override;

private:
    QWidget *m_parent;
};

class DesktopBrowser : public Browser
{
public:
    void open(const QUrl &url) override;
    bool openFolder(const QUrl &url) override;
};

class SystemRandom : public RandomSource
{
public:
    double next() override;
};

} // namespace tessaline
