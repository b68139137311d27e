#pragma once

// Stand-ins for the modal boxes and the desktop's browser; files, settings and
// widgets in the sample tests are real.

#include "engine/error_report.h"
#include "shell/platform_services.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace tessaline::test {

struct RecordingMessages : MessageBoxes
{
    QStringList informations;
    QStringList reports;
    QStringList questions;
    bool answer = false;
    QString failQuestionWith; // when set, the question box fails with this text

    void information(const QString &text) override { informations << text; }
    void errorReport(const QString &text) override { reports << text; }
    bool question(const QString &text) override
    {
        questions << text;
        if (!failQuestionWith.isEmpty())
            throw StepError(failQuestionWith);
        return answer;
    }
};

struct RecordingBrowser : Browser
{
    QList<QUrl> opened;
    void open(const QUrl &url) override { opened << url; }
};

struct FixedRandom : RandomSource
{
    double next() override { return 0.5; } // a draw of 51: no home page
};

inline const QString SampleQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?");

// The settings file every SettingsStore of this process reads and writes.
inline QString settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"))
        .fileName();
}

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

// Creates the given files (paths relative to `folder`, sub-folders made on the
// way), each with a few bytes; returns false when one cannot be written.
inline bool makeFiles(const QString &folder, const QStringList &relativePaths)
{
    for (const QString &relative : relativePaths) {
        const QString path = folder + u'/' + relative;
        QDir().mkpath(path.section(u'/', 0, -2));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("fLaC") != 4)
            return false;
    }
    return true;
}

} // namespace tessaline::test
