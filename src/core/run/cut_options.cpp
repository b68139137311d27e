// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/cut_options.h"

#include "core/files/file_ops.h"
#include "core/run/split_job.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_interval.h"
#include "core/timing/split_timing.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

namespace tessaline {

namespace {

QString fileOutcomeName(SplitFileOutcome::State state)
{
    switch (state) {
    case SplitFileOutcome::State::Whole:
        return QStringLiteral("whole");
    case SplitFileOutcome::State::Damaged:
        return QStringLiteral("damaged");
    case SplitFileOutcome::State::Incomplete:
        return QStringLiteral("incomplete");
    case SplitFileOutcome::State::Skipped:
        return QStringLiteral("skipped");
    case SplitFileOutcome::State::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

QString seconds(quint64 samples, unsigned rate)
{
    const quint64 millis = rate ? samples * 1000 / rate : 0;
    return formatSeconds(qint64(millis / 1000)) + u'.' +
           QString::number(millis % 1000).rightJustified(3, u'0');
}

void print(FILE *stream, const QByteArray &text)
{
    std::fputs(text.constData(), stream);
}

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A time option: empty when not given, else seconds above zero.
bool readTime(const QCommandLineParser &parser, const QString &name, qint64 &seconds,
              QString &error)
{
    if (!parser.isSet(name))
        return true;
    const std::optional<SplitInterval> time = SplitInterval::parse(parser.value(name));
    if (!time) {
        error = QStringLiteral("the time \"%1\" of --%2 cannot be used: give minutes:seconds "
                               "(0:05), hours:minutes:seconds (1:30:00) or seconds (5), above "
                               "zero")
                    .arg(parser.value(name), name);
        return false;
    }
    seconds = time->seconds();
    return true;
}

bool readCount(const QCommandLineParser &parser, const QString &name, int max, qint64 &value,
               QString &error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toLongLong(&ok);
    if (!ok || value < 1 || value > max) {
        error = QStringLiteral("the number \"%1\" of --%2 cannot be used: give a whole number "
                               "from 1 to %3")
                    .arg(parser.value(name), name)
                    .arg(max);
        return false;
    }
    return true;
}

// "WxH", each side 64..16384; an invalid size otherwise.
QSize plotSizeOf(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (width < 64 || height < 64 || width > 16384 || height > 16384)
        return QSize();
    return QSize(width, height);
}

} // namespace

void addCutOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("parts"),
                      QStringLiteral("FLAC files: cut each file into N pieces of equal length "
                                     "(to one sample) instead of --every."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("min-last"),
                      QStringLiteral("FLAC files: a last piece shorter than TIME is joined to "
                                     "the piece before it."),
                      QStringLiteral("TIME")});
    parser.addOption({QStringLiteral("snap"),
                      QStringLiteral("FLAC files: move each cut to the quietest moment within "
                                     "TIME of it, so that speech is not cut mid-word."),
                      QStringLiteral("TIME")});
    parser.addOption({QStringLiteral("name"),
                      QStringLiteral("FLAC files: name the pieces after PATTERN, from {name}, "
                                     "{n}, {n:04}, {count} and {start} (HH-MM-SS). Default "
                                     "{name}-{n:04}."),
                      QStringLiteral("PATTERN")});
    parser.addOption({QStringLiteral("number"),
                      QStringLiteral("FLAC files: set TRACKNUMBER and TRACKTOTAL and add "
                                     "\" (k/n)\" to the TITLE of each piece.")});
    parser.addOption({QStringLiteral("jobs"),
                      QStringLiteral("FLAC files: pieces encoded at once. Default: the number "
                                     "of cores."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("copy"),
                      QStringLiteral("FLAC files: lossless copy, each piece made of the input's "
                                     "own frames, only the two frames at its edges encoded "
                                     "again; much faster. The pieces are variable-blocksize "
                                     "streams, which some hardware players do not read.")});
    parser.addOption({QStringLiteral("no-md5"),
                      QStringLiteral("With --copy: leave the MD5 of each piece's audio unset "
                                     "and decode nothing but the frames at the cuts (fastest; "
                                     "every frame's CRCs are checked, the input's MD5 is "
                                     "not).")});
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("FLAC files: print each piece's name, start and length; "
                                     "write nothing.")});
    parser.addOption({QStringLiteral("json"),
                      QStringLiteral("FLAC files: print one JSON object per finished piece and "
                                     "a closing summary object.")});
    parser.addOption({QStringLiteral("plot"),
                      QStringLiteral("With --dry-run and one FLAC file: also draw its waveform "
                                     "with every cut into the PNG picture FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("plot-size"),
                      QStringLiteral("The size of the --plot picture in pixels. Default "
                                     "1600x400."),
                      QStringLiteral("WxH")});
}

QString snapProblem(const CutOptions &options, qint64 intervalSeconds)
{
    const qint64 snap = options.flac.snapSeconds;
    if (snap <= 0 || options.flac.parts > 0 || snap < intervalSeconds)
        return QString();
    return QStringLiteral("--snap %1 is not shorter than the pieces of --every %2: give a "
                          "shorter --snap")
        .arg(formatSeconds(snap), formatSeconds(intervalSeconds));
}

CutOptions readCutOptions(const QCommandLineParser &parser)
{
    CutOptions options;
    if (parser.isSet(QStringLiteral("parts")) && parser.isSet(QStringLiteral("every"))) {
        options.error = QStringLiteral("give --every or --parts, not both");
        return options;
    }
    qint64 jobs = 0;
    if (!readCount(parser, QStringLiteral("parts"), 1000000, options.flac.parts, options.error) ||
        !readCount(parser, QStringLiteral("jobs"), 256, jobs, options.error) ||
        !readTime(parser, QStringLiteral("min-last"), options.flac.minLastSeconds, options.error) ||
        !readTime(parser, QStringLiteral("snap"), options.flac.snapSeconds, options.error))
        return options;
    options.workers = int(jobs);
    options.copyFrames = parser.isSet(QStringLiteral("copy"));
    options.computeMd5 = !parser.isSet(QStringLiteral("no-md5"));
    if (!options.computeMd5 && !options.copyFrames) {
        options.error = QStringLiteral("--no-md5 goes with --copy only");
        return options;
    }
    if (parser.isSet(QStringLiteral("name"))) {
        options.flac.namePattern = parser.value(QStringLiteral("name"));
        const NamePattern pattern(options.flac.namePattern);
        if (!pattern.error().isEmpty()) {
            options.error = QStringLiteral("the name pattern \"%1\" cannot be used: %2")
                                .arg(options.flac.namePattern, pattern.error());
            return options;
        }
    }
    options.flac.number = parser.isSet(QStringLiteral("number"));
    options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    options.json = parser.isSet(QStringLiteral("json"));
    if (parser.isSet(QStringLiteral("plot-size"))) {
        options.plotSize = plotSizeOf(parser.value(QStringLiteral("plot-size")));
        if (!options.plotSize.isValid()) {
            options.error = QStringLiteral("the size \"%1\" of --plot-size cannot be used: give "
                                           "WIDTHxHEIGHT in pixels, each from 64 to 16384")
                                .arg(parser.value(QStringLiteral("plot-size")));
            return options;
        }
    }
    options.plotPath = parser.value(QStringLiteral("plot"));
    if (parser.isSet(QStringLiteral("plot")) && !options.dryRun) {
        options.error = QStringLiteral("--plot goes with --dry-run only");
        return options;
    }
    return options;
}

QString firstNonFlac(const QStringList &files)
{
    for (const QString &file : files)
        if (QFileInfo::exists(file) && !isFlacStream(file))
            return file;
    return QString();
}

QByteArray pieceJson(const QString &input, qint64 number, const QString &path,
                     const QString &reason)
{
    QJsonObject object{{QStringLiteral("input"), input}, {QStringLiteral("piece"), number}};
    if (reason.isEmpty())
        object.insert(QStringLiteral("path"), path);
    else
        object.insert(QStringLiteral("error"), reason);
    return line(object);
}

QByteArray summaryJson(const SplitResult &result)
{
    QString outcome;
    switch (result.outcome) {
    case SplitResult::Outcome::Done:
        outcome = QStringLiteral("done");
        break;
    case SplitResult::Outcome::Failed:
        outcome = QStringLiteral("failed");
        break;
    case SplitResult::Outcome::Cancelled:
        outcome = QStringLiteral("stopped");
        break;
    case SplitResult::Outcome::Ignored:
    case SplitResult::Outcome::NotStarted:
        outcome = QStringLiteral("not started");
        break;
    }
    QJsonArray files;
    for (const SplitFileOutcome &file : result.files) {
        QJsonObject object{{QStringLiteral("input"), file.input},
                           {QStringLiteral("outcome"), fileOutcomeName(file.state)},
                           {QStringLiteral("piecesPlanned"), file.planned},
                           {QStringLiteral("piecesWritten"), file.written},
                           {QStringLiteral("piecesFailed"), file.failed}};
        if (!file.reason.isEmpty())
            object.insert(QStringLiteral("reason"), file.reason);
        files.append(object);
    }
    return line({{QStringLiteral("summary"), result.summary},
                 {QStringLiteral("outcome"), outcome},
                 {QStringLiteral("piecesPlanned"), result.piecesPlanned},
                 {QStringLiteral("piecesWritten"), result.piecesWritten},
                 {QStringLiteral("piecesFailed"), result.piecesFailed},
                 {QStringLiteral("filesFailed"), result.filesFailed},
                 {QStringLiteral("checks"), QJsonArray::fromStringList(result.checks)},
                 {QStringLiteral("files"), files}});
}

int printPlans(const QStringList &files, qint64 intervalSeconds, const CutOptions &options,
               const QString &outputFolder)
{
    int status = 0;
    for (const QString &file : files) {
        FlacCutRequest request;
        request.inputPath = file;
        request.intervalSeconds = intervalSeconds;
        request.options = options.flac;
        request.options.outputFolder = outputFolder;
        request.options.planAhead = true;
        const qint64 planned = announcedPieceCount(file, intervalSeconds, options.flac.parts);
        request.piecePath = [&](qint64 number) {
            return normalizedPath(outputFolder + u'/' +
                                  fileNamePart(defaultPieceName(file, number, planned)));
        };
        const FlacCutPlan plan = planFlacCut(request, nullptr);
        if (plan.failure) {
            print(stderr, (file + QStringLiteral(": ") + plan.failure.text + u'\n').toUtf8());
            status = 1;
            continue;
        }
        // The run fails a file whose pieces are already there before it starts.
        QStringList paths;
        for (const QString &path : plan.paths)
            paths << path;
        if (const QString there = existingPiecesProblem(paths); !there.isEmpty()) {
            print(stderr, (file + QStringLiteral(": ") + there + u'\n').toUtf8());
            status = 1;
        }
        // What the real run would say at its end, and the status it would
        // end with: damage fails the file, a header claiming less does not.
        if (plan.damage) {
            print(stderr, (file + QStringLiteral(": ") + plan.damage.text +
                           QStringLiteral("; planned by the audio before it\n"))
                              .toUtf8());
            status = 1;
        } else if (!plan.headerNote.isEmpty()) {
            print(stderr, (file + QStringLiteral(": ") + plan.headerNote + u'\n').toUtf8());
            if (plan.info.totalSamples > plan.samples)
                status = 1;
        }
        const unsigned rate = plan.info.sampleRate;
        for (qint64 k = 0; k < plan.count(); ++k) {
            const QString &path = plan.paths[std::size_t(k)];
            const quint64 start = plan.plan.pieceStart(k);
            const quint64 length = plan.plan.length(k, plan.samples);
            if (options.json)
                print(stdout, line({{QStringLiteral("input"), file},
                                    {QStringLiteral("piece"), k + 1},
                                    {QStringLiteral("path"), path},
                                    {QStringLiteral("start"), double(start) / rate},
                                    {QStringLiteral("startSample"), qint64(start)},
                                    {QStringLiteral("samples"), qint64(length)}}));
            else
                print(stdout, (path + QStringLiteral("  start ") + seconds(start, rate) +
                               QStringLiteral("  length ") + seconds(length, rate) +
                               QStringLiteral(" (%1 samples)\n").arg(length))
                                  .toUtf8());
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace tessaline
