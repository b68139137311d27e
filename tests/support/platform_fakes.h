// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins for what a test cannot drive: modal boxes, the input box, file and
// folder dialogs, the desktop's browser and the random draw. They record what
// the program asked and give the answers the test set.

#include "core/services/error_report.h"
#include "core/services/platform_services.h"
#include "step_error.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tessaline::test {

struct FakeMessages : MessageBoxes
{
    QStringList informations;
    QStringList questions;
    QStringList reports;
    bool answer = true;
    QString failQuestionWith;            // when set, the question box fails with this text
    std::function<void()> onInformation; // runs while the box would be open

    void information(const QString &text) override
    {
        informations << text;
        if (onInformation)
            onInformation();
    }
    void errorReport(const QString &text) override { reports << text; }
    bool question(const QString &text) override
    {
        questions << text;
        if (!failQuestionWith.isEmpty())
            throw StepError(failQuestionWith);
        return answer;
    }
    // Every box shown, of any kind.
    QStringList all() const { return informations + questions + reports; }
};

struct FakeInput : InputBox
{
    QStringList prompts;
    QStringList defaults;
    QStringList answers; // taken from the front; "" once empty
    std::function<void()> whileOpen;

    QString getText(const QString &prompt, const QString &defaultText) override
    {
        prompts << prompt;
        defaults << defaultText;
        if (whileOpen)
            whileOpen();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

struct FakeDialogs : FileDialogs
{
    QStringList files; // the file dialog's answer; empty is a cancel
    QString folder;    // the folder chooser's answer; "" is a cancel
    QString failure;   // when set, the file dialog fails with this text
    int fileDialogs = 0;
    QStringList titles;
    QStringList filters;
    QStringList prompts;
    QStringList startFolders;

    QStringList openFileNames(QWidget *, const QString &title, const QString &filter) override
    {
        ++fileDialogs;
        titles << title;
        filters << filter;
        if (!failure.isEmpty())
            throw StepError(failure);
        return files;
    }
    QString existingDirectory(QWidget *, const QString &prompt, const QString &start) override
    {
        prompts << prompt;
        startFolders << start;
        return folder;
    }
};

struct FakeBrowser : Browser
{
    QList<QUrl> opened;
    void open(const QUrl &url) override { opened << url; }
};

struct FakeRandom : RandomSource
{
    double value = 0.5; // a draw of 51: no home page
    double next() override { return value; }
};

// One set of fakes and the services that point at them.
struct Fakes
{
    FakeMessages messages;
    FakeInput input;
    FakeDialogs dialogs;
    FakeBrowser browser;
    FakeRandom random;

    PlatformServices services()
    {
        PlatformServices s;
        s.messages = &messages;
        s.input = &input;
        s.dialogs = &dialogs;
        s.browser = &browser;
        s.random = &random;
        return s;
    }
};

} // namespace tessaline::test
