// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/help/program_info.h"

#include "core/settings/data_paths.h"
#include "core/tools/duration_probe.h"
#include "core/tools/encoder_tool.h"

#include <FLAC/format.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace tessaline {

namespace {

// Returns the first line the program writes to standard output, trimmed. If the program fails to
// start, or does not end within five seconds, the result is empty; on a timeout the program is
// killed.
QString firstLineOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        // Waits after the kill, so the process has ended before the QProcess object goes away.
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

} // namespace

// The program's and libFLAC's versions are fixed when built, while Qt's is the one loaded at run
// time. ffmpeg is looked for each time this is called, and its version is read by running it.
ProgramInfo programInfo()
{
    ProgramInfo info;
    info.version = QStringLiteral(TESSALINE_VERSION);
    info.qt = QString::fromLatin1(qVersion());
    info.flac = QString::fromLatin1(FLAC__VERSION_STRING);
    info.mediaInfo = mediaInfoVersion();
    const Result<QString> ffmpeg = EncoderTool::findTool();
    // When no tool was found, the path stays empty and the failure's text is kept to say why.
    info.ffmpeg = ffmpeg.valueOr(QString());
    info.ffmpegProblem = ffmpeg.failure().text;
    if (!info.ffmpeg.isEmpty()) {
        // "ffmpeg version 5.1.6-0+deb12u1 Copyright ..."
        const QString line = firstLineOf(info.ffmpeg, {QStringLiteral("-version")});
        // Takes the third space-separated word of that first line, which is the version in the
        // form shown above; it is empty when the line has fewer words.
        info.ffmpegVersion = line.section(u' ', 2, 2);
    }
    return info;
}

QString aboutText(const ProgramInfo &info)
{
    QString text = QStringLiteral("Tessaline ") + info.version +
                   QStringLiteral("\nCuts audio files into pieces of equal length.\n\n"
                                  "Licence: GPL-3.0-or-later (GNU General Public License, "
                                  "version 3 or any later version). There is no warranty.\n\n");
    text += QStringLiteral("Qt ") + info.qt + u'\n';
    text += QStringLiteral("libFLAC ") + info.flac + u'\n';
    text += info.mediaInfo.isEmpty()
                ? QStringLiteral("MediaInfo: not found (lengths of other audio cannot be read)\n")
                : QStringLiteral("MediaInfo ") + info.mediaInfo + u'\n';
    // Without ffmpeg, the reason is added after a space only when one is known. With it, the
    // version goes before "found:" only when it was read.
    if (info.ffmpeg.isEmpty())
        text += QStringLiteral("ffmpeg: not found; FLAC files are cut without it, other audio "
                               "needs it.") +
                (info.ffmpegProblem.isEmpty() ? QString() : u' ' + info.ffmpegProblem);
    else
        text += QStringLiteral("ffmpeg ") +
                (info.ffmpegVersion.isEmpty() ? QString() : info.ffmpegVersion + u' ') +
                QStringLiteral("found: ") + info.ffmpeg;
    return text;
}

// Checks manual pages first, each plain before packed, in the share folder above the program and
// then under /usr/share. The READMEs follow in the same order, and last comes a README beside the
// program itself.
QStringList manualCandidates()
{
    const QString share = programFolder() + QStringLiteral("/../share");
    QStringList candidates;
    for (const QString &prefix : {share, QStringLiteral("/usr/share")}) {
        candidates << prefix + QStringLiteral("/man/man1/tessaline.1")
                   << prefix + QStringLiteral("/man/man1/tessaline.1.gz");
    }
    for (const QString &prefix : {share, QStringLiteral("/usr/share")})
        candidates << prefix + QStringLiteral("/doc/tessaline/README.md")
                   << prefix + QStringLiteral("/doc/tessaline/README.md.gz");
    candidates << programFolder() + QStringLiteral("/README.md");
    return candidates;
}

QString manualFile(const QStringList &candidates)
{
    // An empty list means the default candidates. The first one that is a regular file wins.
    for (const QString &file : candidates.isEmpty() ? manualCandidates() : candidates)
        if (QFileInfo(file).isFile())
            return QFileInfo(file).absoluteFilePath();
    return QString();
}

Result<QString> manualText(const QString &file)
{
    // A manual page is a name that ends in a section digit from 1 to 9, with or without ".gz",
    // such as "tessaline.1.gz". "README.md.gz" does not match, so it is only unpacked.
    const bool manPage = file.contains(QRegularExpression(QStringLiteral("\\.[1-9](\\.gz)?$")));
    const bool packed = file.endsWith(QLatin1String(".gz"));
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (manPage) {
        // man sets the page for a width of 80 and, writing to a pipe, leaves
        // out its bold and underlining.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        environment.remove(QStringLiteral("MAN_KEEP_FORMATTING"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("man"), {QStringLiteral("-l"), file});
    } else if (packed) {
        process.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
    } else {
        // Any other file is read directly as UTF-8, without running a program.
        QFile plain(file);
        if (!plain.open(QIODevice::ReadOnly))
            return Failure(FailureKind::Unreadable, plain.errorString());
        return QString::fromUtf8(plain.readAll());
    }
    // Covers a run longer than ten seconds, a crash, and a nonzero exit.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // A program that could not be started is reported as not installed. Otherwise the reason
        // is its error output, or, if that is empty, that it did not finish.
        const bool missing = process.error() == QProcess::FailedToStart;
        QString why = missing ? process.program() + QStringLiteral(" is not installed")
                              : QString::fromUtf8(process.readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = process.program() + QStringLiteral(" did not finish");
        // After a timeout the program may still be running.
        process.kill();
        process.waitForFinished();
        return Failure(missing ? FailureKind::Missing : FailureKind::Unreadable, why);
    }
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Overstrikes ("a<BS>a" bold, "_<BS>a" underlined), should man keep them.
    text.remove(QRegularExpression(QStringLiteral(".\\x08")));
    return text;
}

} // namespace tessaline
