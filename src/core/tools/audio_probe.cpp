// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/audio_probe.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace tessaline {

namespace {

// The wait runs in 50 ms spells up to 60 s, about 1200 spells; a stop is noticed between spells.
constexpr int ProbeTimeoutMs = 60000;
constexpr int StopPollMs = 50;

// "1/44100" as a number; 0 when it is not one.
double fraction(QStringView text)
{
    // With no slash the text is read as a number; a zero, negative or unreadable denominator gives
    // 0, so a missing time base makes every length 0.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return text.toDouble();
    const double below = text.mid(slash + 1).toDouble();
    return below > 0 ? text.left(slash).toDouble() / below : 0;
}

using Entry = QHash<QString, QString>;

// ffprobe's compact output, one entry of fields per line.
QList<Entry> entriesOf(const QByteArray &output)
{
    // With compact=p=0 a line is "key=value|key=value" without a section name; section(u'=', 1)
    // keeps any later "=" in the value, and blank lines are dropped.
    QList<Entry> entries;
    for (const QByteArray &line : output.split('\n')) {
        Entry fields;
        for (const QString &pair :
             QString::fromUtf8(line).trimmed().split(u'|', Qt::SkipEmptyParts))
            fields.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        if (!fields.isEmpty())
            entries.append(std::move(fields));
    }
    return entries;
}

// The container, the first audio stream and the sum of its packets' lengths.
// Packets come before the streams they belong to.
AudioProbe probeFrom(const QList<Entry> &entries)
{
    AudioProbe probe;
    double timeBase = 0;
    QString audioIndex; // the first audio stream's
    for (const Entry &fields : entries) {
        const QString type = fields.value(QStringLiteral("codec_type"));
        // The format entry is known by its format_name field and streams by codec_type; only the
        // first audio stream is kept, and any video stream marks a picture.
        if (fields.contains(QStringLiteral("format_name"))) {
            probe.format = fields.value(QStringLiteral("format_name"));
        } else if (type == QLatin1String("video")) {
            probe.hasPicture = true;
        } else if (type == QLatin1String("audio") && audioIndex.isEmpty()) {
            audioIndex = fields.value(QStringLiteral("index"));
            probe.codec = fields.value(QStringLiteral("codec_name"));
            probe.sampleRate = fields.value(QStringLiteral("sample_rate")).toInt();
            timeBase = fraction(fields.value(QStringLiteral("time_base")));
            probe.startTime = fields.value(QStringLiteral("start_time")).toDouble();
        }
    }
    qint64 ticks = 0;
    qint64 longest = 0;
    // A second pass, as packets precede their stream and the audio index is known only now;
    // entries with codec_type are streams and are skipped, and with no audio stream nothing is
    // summed.
    for (const Entry &fields : entries) {
        if (audioIndex.isEmpty() || fields.value(QStringLiteral("stream_index")) != audioIndex ||
            fields.contains(QStringLiteral("codec_type")))
            continue;
        const qint64 duration = fields.value(QStringLiteral("duration")).toLongLong();
        ticks += duration;
        longest = qMax(longest, duration);
    }
    probe.seconds = double(ticks) * timeBase;
    probe.longestPacket = double(longest) * timeBase;
    // Example: packets totalling 115200 ticks at a time base of 1/44100 give 2.612 s, and 115200
    // samples at 44100 Hz.
    probe.samples = qint64(std::llround(probe.seconds * probe.sampleRate));
    return probe;
}

// ffprobe's last error line in brackets, " (...)", or "" when it wrote none.
QString errorNote(QProcess &process, const QString &path)
{
    // ffprobe names the file before its reason; the summary names it already.
    QString why = QString::fromUtf8(process.readAllStandardError()).trimmed().section(u'\n', -1);
    // The path went to ffprobe as this same absolute path, so the prefix matches.
    const QString named = QFileInfo(path).absoluteFilePath() + QStringLiteral(": ");
    if (why.startsWith(named))
        why = why.mid(named.size());
    return why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')';
}

} // namespace

QString findProbeTool(const QString &ffmpeg)
{
    const QFileInfo tool(ffmpeg);
    const QFileInfo beside(tool.absolutePath() + QStringLiteral("/ffprobe"));
    // A tool beside ffmpeg must be an executable file; otherwise PATH is searched, which gives ""
    // when nothing is found.
    if (!ffmpeg.isEmpty() && beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

Result<AudioProbe> probeAudio(const QString &ffprobe, const QString &path,
                              const std::atomic<bool> *stop)
{
    // Without a probe tool nothing is started; the failure says so in the summary's words.
    if (ffprobe.isEmpty())
        return Failure(FailureKind::Missing,
                       QStringLiteral("ffprobe, which comes with ffmpeg, was not found, so its "
                                      "codec could not be read"));
    QProcess process;
    process.setProgram(ffprobe);
    // An absolute path, so that no name can be read as an option or a protocol.
    process.setArguments(
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=index,codec_type,codec_name,sample_rate,time_"
                        "base,start_time:format=format_name:packet=stream_index,duration"),
         QStringLiteral("-of"), QStringLiteral("compact=p=0"), QFileInfo(path).absoluteFilePath()});
    // With stdin on the null device ffprobe cannot block waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Waited for in short spells, so that a stop is not held up by a probe
    // that does not answer.
    bool finished = false;
    for (int waited = 0; !finished && waited < ProbeTimeoutMs; waited += StopPollMs) {
        if (stop && stop->load()) {
            process.kill();
            // The killed child is reaped before returning, so no probe outlives the call.
            process.waitForFinished(-1);
            return Failure(FailureKind::Stopped, QStringLiteral("stopped"));
        }
        // waitForFinished is false also for a process that never started or has already ended, so
        // the state check ends the loop then instead of after the full minute.
        finished = process.waitForFinished(StopPollMs) || process.state() == QProcess::NotRunning;
    }
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("it could not be read (ffprobe did not finish)"));
    }
    // A crash or a nonzero exit is reported with ffprobe's last error line.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("it could not be read as audio") + errorNote(process, path));
    const AudioProbe probe = probeFrom(entriesOf(process.readAllStandardOutput()));
    // Output with no audio stream, such as a video-only file, leaves the codec empty and the rate
    // 0.
    if (probe.codec.isEmpty() || probe.sampleRate <= 0)
        return Failure(FailureKind::Unreadable,
                       QStringLiteral("it holds no audio that ffmpeg can read"));
    return probe;
}

QString usualExtension(const AudioProbe &probe)
{
    // ffprobe names several aliases, as in "mov,mp4,m4a,3gp,3g2,mj2"; only the first decides,
    // giving "m4a" here, while Ogg holding Opus gives "opus".
    const QString format = probe.format.section(u',', 0, 0);
    if (format == QLatin1String("mov"))
        return QStringLiteral("m4a");
    if (format == QLatin1String("ogg"))
        return probe.codec == QLatin1String("opus") ? QStringLiteral("opus")
                                                    : QStringLiteral("ogg");
    if (format == QLatin1String("matroska"))
        return QStringLiteral("mka");
    static const QStringList same{QStringLiteral("wav"), QStringLiteral("aiff"),
                                  QStringLiteral("mp3"), QStringLiteral("flac"),
                                  QStringLiteral("tta"), QStringLiteral("aac"),
                                  QStringLiteral("w64"), QStringLiteral("caf"),
                                  QStringLiteral("au"),  QStringLiteral("ac3")};
    if (same.contains(format))
        return format;
    if (format == QLatin1String("wv"))
        return QStringLiteral("wv");
    // Any other container falls back to the Matroska audio extension.
    return QStringLiteral("mka");
}

} // namespace tessaline
