// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the built tessaline-split as a user would, without any display.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessaline::test {

struct CliResult
{
    int code = -1; // -1: it did not end in time (it is killed then)
    QString out;
    QString err;
};

inline CliResult runSplitCli(const QString &workingDirectory, const QStringList &arguments,
                             int timeoutMs = 120000)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split"), arguments);
    CliResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace tessaline::test
