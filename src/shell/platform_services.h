#pragma once

#include "engine/message_sink.h"

#include <QString>
#include <QStringList>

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
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Multi-selection file-open dialog; full paths in the order returned, empty on cancel.
    virtual QStringList openFileNames(QWidget *parent, const QString &title,
                                      const QString &filter) = 0;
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
