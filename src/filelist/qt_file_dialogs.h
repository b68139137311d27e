#pragma once

#include "shell/platform_services.h"

namespace tessaline {

// The file and folder dialogs of the window. Non-native dialogs are Qt's own
// widgets, which a test can find and answer.
class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(bool nativeDialogs = true) : m_native(nativeDialogs) {}

    QStringList openFileNames(QWidget *parent, const QString &title,
                              const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &prompt,
                              const QString &startFolder) override;

private:
    bool m_native;
};

} // namespace tessaline
