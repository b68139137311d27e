// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real settings file of the test process (its HOME and XDG folders are
// temporary), read and written the way another program would.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace tessaline::test {

// The settings file every SettingsStore of this process reads and writes.
inline QString settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"))
        .fileName();
}

// Starts from no settings; also removes a folder a test put where the file goes.
inline void forgetSettings()
{
    QFile::remove(settingsFile());
    QDir(settingsFile()).removeRecursively();
}

// The stored value as another program reads it from the INI file.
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

} // namespace tessaline::test
