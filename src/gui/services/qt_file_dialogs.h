// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/platform_services.h"

#include <QString>

namespace tessaline {

// The file and folder dialogs of the window. Non-native dialogs are Qt's own
// widgets, which a test can find and answer.
class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(bool nativeDialogs = true) : m_native(nativeDialogs) {}

    // Opens in the folder of the previous pick, the home folder before any.
    QStringList openFileNames(QWidget *parent, const QString &title,
                              const QString &filter) override;
    // Opens in startFolder (or the nearest folder above it that exists), the
    // previous pick's folder when none is given.
    QStringList openFileNamesIn(QWidget *parent, const QString &title, const QString &filter,
                                const QString &startFolder) override;
    // Opens on the start folder, or on the nearest folder above it that still
    // exists; on the home folder when none is given.
    QString existingDirectory(QWidget *parent, const QString &prompt,
                              const QString &startFolder) override;

private:
    bool m_native;
    QString m_lastPickFolder;
};

} // namespace tessaline
