#pragma once

// Stand-ins for what a test cannot drive: modal boxes, dialogs, the desktop's
// browser and the random draw. Everything else in the window tests is real.

#include "shell/main_window.h"
#include "shell/platform_services.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tessaline::test {

struct FakeMessages : MessageBoxes
{
    QStringList informations;
    QStringList reports;
    std::function<void()> onInformation; // runs while the box would be open
    bool answer = true;

    void information(const QString &text) override
    {
        informations << text;
        if (onInformation)
            onInformation();
    }
    void errorReport(const QString &text) override { reports << text; }
    bool question(const QString &) override { return answer; }
    QStringList all() const { return informations + reports; }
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
    QString folder; // the chooser's answer; "" is a cancel
    QStringList prompts;
    QStringList startFolders;
    int fileDialogs = 0;

    QStringList openFileNames(QWidget *, const QString &, const QString &) override
    {
        ++fileDialogs;
        return {};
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

// The settings file every SettingsStore of this process uses.
inline QString settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"))
        .fileName();
}

inline void forgetSettings()
{
    QFile::remove(settingsFile());
}

// Reads a key the way another program would: straight from the INI file.
inline QVariant storedValue(const QString &key)
{
    return QSettings(settingsFile(), QSettings::IniFormat)
        .value(QStringLiteral("Tessaline/") + key);
}

inline void store(const QString &key, const QString &value)
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Tessaline/") + key, value);
}

// Appearance files that do not exist: the plain window.
inline AppearanceFiles noAppearanceFiles()
{
    return {QStringLiteral("/nonexistent/x/o.cjs"), QStringLiteral("/nonexistent/HAND-M.CUR")};
}

} // namespace tessaline::test
