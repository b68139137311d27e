// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stand-in for ffmpeg, written as a shell script by the test, for the cases
// where a test must see the exact arguments or make the tool fail.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace fixtures {

// Every call appends its arguments, one per line, then a line "--", to `log`.
// `body` runs after that; "$out" is the last argument (the output path).
inline QString writeFakeTool(const QString &folder, const QString &log, const QString &body,
                             const QString &name = QStringLiteral("ffmpeg"))
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '") +
                           log + QStringLiteral("'; done\necho -- >> '") + log +
                           QStringLiteral("'\nfor out in \"$@\"; do :; done\n") + body + u'\n';
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A body that hands the call on to the real ffmpeg, so that the pieces are
// real audio that the run's check reads back.
inline QString passToFfmpeg()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return QStringLiteral("exec '") + ffmpeg + QStringLiteral("' -nostdin -v error \"$@\"");
}

// The argument lists of every call, in order. A piece's partial file has a
// random part in its name (".tone-0001.wav.Ab12Cd.partial.wav"): it is given
// as XXXXXX, so that a test can name the path it expects (see partialName).
inline QList<QStringList> loggedCalls(const QString &log)
{
    static const QRegularExpression random(QStringLiteral("\\.[A-Za-z0-9]{6}\\.partial\\."));
    QFile file(log);
    QList<QStringList> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    QStringList current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line == QLatin1String("--")) {
            calls << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << QString(line).replace(random, QStringLiteral(".XXXXXX.partial."));
        }
    }
    return calls;
}

// The partial file of the piece `name` in `folder` (ending in "/") as
// loggedCalls gives it.
inline QString partialName(const QString &folder, const QString &name)
{
    return folder + u'.' + name + QStringLiteral(".XXXXXX.partial.") +
           name.mid(name.lastIndexOf(u'.') + 1);
}

} // namespace fixtures
