// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/message_sink.h"

#include <QString>
#include <QStringList>
#include <optional>

class QUrl;
class QWidget;

namespace tessaline {

// Modal message boxes, titled with the application title unless said otherwise.
class MessageBoxes : public MessageSink
{
public:
    // Yes/No question without icon; true for Yes.
    virtual bool question(const QString &text) = 0;
};

class InputBox
{
public:
    virtual ~InputBox() = default;
    // Returns the typed text, or "" when the user cancels.
    virtual QString getText(const QString &prompt, const QString &defaultText) = 0;
    // The same box under a title of its own, telling a cancel apart from an
    // empty answer: nothing when the user cancels.
    virtual std::optional<QString> askText(const QString &title, const QString &prompt,
                                           const QString &defaultText)
    {
        Q_UNUSED(title);
        const QString text = getText(prompt, defaultText);
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Multi-selection file-open dialog; full paths in the order returned, empty on cancel.
    virtual QStringList openFileNames(QWidget *parent, const QString &title,
                                      const QString &filter) = 0;
    // The same, opening in startFolder (the folder of the last pick).
    virtual QStringList openFileNamesIn(QWidget *parent, const QString &title,
                                        const QString &filter, const QString &startFolder)
    {
        Q_UNUSED(startFolder);
        return openFileNames(parent, title, filter);
    }
    // Folder-browse dialog opening on startFolder; the chosen folder without a
    // trailing "/" (except the root "/"), or "" on cancel.
    virtual QString existingDirectory(QWidget *parent, const QString &prompt,
                                      const QString &startFolder) = 0;
};

class Browser
{
public:
    virtual ~Browser() = default;
    // Opens a web address or a folder in the desktop's browser; the result is ignored.
    virtual void open(const QUrl &url) = 0;
    // Opens a folder; false when the desktop has no program to show it.
    virtual bool openFolder(const QUrl &url)
    {
        open(url);
        return true;
    }
};

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // A value in [0, 1).
    virtual double next() = 0;
};

// The platform services the window's commands use, one real implementation each;
// tests substitute their own.
struct PlatformServices
{
    MessageBoxes *messages = nullptr;
    InputBox *input = nullptr;
    FileDialogs *dialogs = nullptr;
    Browser *browser = nullptr;
    RandomSource *random = nullptr;
};

} // namespace tessaline
