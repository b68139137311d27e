// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/cut_options.h"

#include "core/cue/cue_text.h"
#include "core/files/file_ops.h"
#include "core/flac/format/flac_tag_block.h"
#include "core/run/split_job.h"
#include "core/timing/cut_times.h"
#include "core/timing/label_list.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_interval.h"
#include "core/timing/split_timing.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

namespace tessaline {

namespace {

// Stopped breaks out to the shared return below, which also answers for any value outside the
// listed states.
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
    // Samples become milliseconds, truncated, then whole seconds and three digits: 66150 samples
    // at 44100 Hz are 1500 ms, which gives formatSeconds(1) then ".500". A rate of 0 reads as 0
    // rather than dividing by zero.
    const quint64 millis = rate ? samples * 1000 / rate : 0;
    return formatSeconds(qint64(millis / 1000)) + u'.' +
           QString::number(millis % 1000).rightJustified(3, u'0');
}

QByteArray line(const QJsonObject &object)
{
    // Compact, so that each object is one line of the --json stream, ended by its own newline.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

Failure unusable(const QString &why)
{
    // Every option refused here is reported as an Unreadable failure.
    return Failure(FailureKind::Unreadable, why);
}

// A time option: `otherwise` when not given, else seconds above zero.
Result<qint64> readTime(const OptionValues &given, const QString &name, qint64 otherwise)
{
    // When the option is not given, the caller's default comes back as it is, without the
    // above-zero check.
    if (!given.isSet(name))
        return otherwise;
    const std::optional<SplitInterval> time = SplitInterval::parse(given.value(name));
    if (!time)
        return unusable(QStringLiteral("the time \"%1\" of --%2 cannot be used: give "
                                       "minutes:seconds (0:05), hours:minutes:seconds (1:30:00) "
                                       "or seconds (5), above zero")
                            .arg(given.value(name), name));
    return time->seconds();
}

Result<qint64> readCount(const OptionValues &given, const QString &name, int max, qint64 otherwise)
{
    if (!given.isSet(name))
        return otherwise;
    bool ok = false;
    const qint64 value = given.value(name).toLongLong(&ok);
    // toLongLong refuses fractions and trailing text. For example, --parts 0 and --jobs 300 (max
    // 256) are refused, and --jobs 4 is read.
    if (!ok || value < 1 || value > max)
        return unusable(QStringLiteral("the number \"%1\" of --%2 cannot be used: give a whole "
                                       "number from 1 to %3")
                            .arg(given.value(name), name)
                            .arg(max));
    return value;
}

// "WxH", each side 64..16384; an invalid size otherwise.
QSize plotSizeOf(const QString &text)
{
    // At most five digits a side, so toInt cannot overflow before the range check; "1600x400" and
    // "1600X400" both give 1600 by 400.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    // No match leaves both sides 0, which the range check below turns into an invalid size, as it
    // does "32x32".
    const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (width < 64 || height < 64 || width > 16384 || height > 16384)
        return QSize();
    return QSize(width, height);
}

// --cue[=FILE], --pregap=start|end, --cue-charset=CHARSET.
Failure readCue(const OptionValues &given, CutOptions &options)
{
    const bool cue = given.isSet(QStringLiteral("cue"));
    // The companions are checked first, so --pregap or --cue-charset without --cue is refused
    // whatever else is given.
    for (const char *companion : {"pregap", "cue-charset"})
        if (!cue && given.isSet(QLatin1String(companion)))
            return unusable(QStringLiteral("--%1 goes with --cue only").arg(companion));
    if (!cue)
        return Failure();
    // readPlan runs before this in readCutOptions(), so the kind is still Equal only when none of
    // --at, --at-file and --silence was given.
    if (options.flac.kind != FlacPlanKind::Equal)
        return unusable(QStringLiteral("--cue places the cuts at a cue sheet's tracks; it does "
                                       "not go with --at, --at-file or --silence"));
    options.flac.kind = FlacPlanKind::CueTracks;
    options.flac.cue.sheetPath = given.value(QStringLiteral("cue"));
    if (given.isSet(QStringLiteral("pregap"))) {
        const QString where = given.value(QStringLiteral("pregap"));
        if (where != QLatin1String("start") && where != QLatin1String("end"))
            return unusable(QStringLiteral("the value \"%1\" of --pregap cannot be used: give "
                                           "\"start\" or \"end\"")
                                .arg(where));
        // When given as "end", the flag is set false explicitly; it keeps its default only when
        // --pregap is left out.
        options.flac.cue.gapsToOwnTrack = where == QLatin1String("start");
    }
    if (given.isSet(QStringLiteral("cue-charset"))) {
        options.flac.cue.charset = given.value(QStringLiteral("cue-charset"));
        // The charset is stored before it is checked; on failure readCutOptions() stops and
        // returns the options with the failure set.
        if (!isKnownCharset(options.flac.cue.charset))
            return unusable(QStringLiteral("the character set \"%1\" of --cue-charset is not known")
                                .arg(options.flac.cue.charset));
    }
    return Failure();
}

// The text of --at, or of the file --at-file names.
Result<QString> readTimesText(const OptionValues &given)
{
    // --at is taken when set. readCutOptions() has already refused --at together with --at-file,
    // so otherwise the option here is --at-file.
    if (given.isSet(QStringLiteral("at")))
        return given.value(QStringLiteral("at"));
    const QString path = given.value(QStringLiteral("at-file"));
    QFile file(path);
    // A list of times is small: anything larger is not one.
    constexpr qint64 MostBytes = 1 << 20;
    if (!file.open(QIODevice::ReadOnly))
        return unusable(QStringLiteral("the file \"%1\" of --at-file cannot be read: %2")
                            .arg(path, file.errorString()));
    // One byte more than the limit is read, so that a file of exactly 1 MiB passes and a larger
    // one shows its size without being read whole.
    const QByteArray bytes = file.read(MostBytes + 1);
    if (bytes.size() > MostBytes)
        return unusable(QStringLiteral("the file \"%1\" of --at-file is larger than 1 MiB: not a "
                                       "list of times")
                            .arg(path));
    QString text = QString::fromUtf8(bytes);
    // A leading byte order mark is dropped, so that the first time or label does not begin with
    // U+FEFF.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

// "-50", "-50dB", "-50 dBFS": a level below full scale.
std::optional<double> thresholdOf(const QString &text)
{
    // A minus sign, one to three digits and an optional fraction, then an optional dB or dBFS in
    // any case: "-50", "-60.5 dB" and "-50dbfs" match, while "50" and "-1000" do not.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(-\\d{1,3}(?:\\.\\d+)?)\\s*(?:dB(?:FS)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double db = match.captured(1).toDouble();
    // "-0" passes the pattern and is turned away here, as is anything below -150, such as "-200".
    if (db >= 0 || db < -150)
        return std::nullopt;
    return db;
}

} // namespace

Result<int> readCompressionLevel(const QString &text)
{
    bool ok = false;
    const int read = text.toInt(&ok);
    if (!ok || read < 0 || read > 8)
        return unusable(QStringLiteral("the compression level \"%1\" cannot be used: give a "
                                       "number from 0 to 8")
                            .arg(text));
    return read;
}

Result<PauseRule> readPauseRule(const QString &text)
{
    // The part before the first comma is the shortest pause: "2,-60" gives 2 s at -60 dBFS, and
    // "1.5" gives 1.5 s at the rule's default threshold.
    const std::optional<qint64> ns = parseTimeNs(text.section(u',', 0, 0));
    if (!ns || *ns <= 0)
        return unusable(QStringLiteral("the pause \"%1\" of --silence cannot be used: give its "
                                       "shortest length as a time above zero (2, 0:02, 1.5), and "
                                       "after a comma its level in dBFS if not -50 (2,-60)")
                            .arg(text));
    PauseRule read;
    read.minimumNs = *ns;
    if (text.contains(u',')) {
        // section(u',', 1) takes everything after the first comma, so "2,-60,x" hands "-60,x" to
        // the pattern, which refuses it.
        const std::optional<double> db = thresholdOf(text.section(u',', 1));
        if (!db)
            return unusable(QStringLiteral("the level \"%1\" of --silence cannot be used: give "
                                           "dBFS below 0, down to -150 (-50, -60dB)")
                                .arg(text.section(u',', 1)));
        read.thresholdDb = *db;
    }
    return read;
}

namespace {

// What places the cuts: --at, --at-file, --silence or equal pieces.
Failure readPlan(const OptionValues &given, CutOptions &options)
{
    FlacPlanOptions &flac = options.flac;
    // --silence is taken before --at and --at-file; readCutOptions() has already made sure that at
    // most one of them is given.
    if (given.isSet(QStringLiteral("silence"))) {
        flac.kind = FlacPlanKind::AtPauses;
        const Result<PauseRule> rule = readPauseRule(given.value(QStringLiteral("silence")));
        if (rule)
            flac.pause = *rule;
        // A refused rule sets no pause, but the kind is already AtPauses; readCutOptions() stops
        // on the failure returned.
        return rule.failure();
    }
    // When none of the three is given, the kind stays as it was, and --every or --parts decide the
    // pieces.
    if (!given.isSet(QStringLiteral("at")) && !given.isSet(QStringLiteral("at-file")))
        return Failure();
    const QString option =
        given.isSet(QStringLiteral("at")) ? QStringLiteral("--at") : QStringLiteral("--at-file");
    const Result<QString> text = readTimesText(given);
    if (!text)
        return text.failure();
    // Only a file is tested for the label form; the text of --at is always read as times.
    if (option == QLatin1String("--at-file") && looksLikeLabelList(*text)) {
        const Result<LabelCuts> labels = readLabelList(*text);
        if (!labels)
            return unusable(QStringLiteral("the labels of --at-file cannot be used: %1")
                                .arg(labels.failure().text));
        if (labels.value().ns.empty())
            return unusable(QStringLiteral("--at-file gives no time to cut at"));
        flac.kind = FlacPlanKind::AtTimes;
        flac.cutTimesNs = labels.value().ns;
        // Each label's text becomes the title of the piece it starts, alongside the times.
        flac.pieceTitles = labels.value().titles;
        // A note from the reader is kept with the option's name in front, such as "--at-file: "
        // followed by the note.
        if (!labels.value().note.isEmpty())
            options.note = option + QStringLiteral(": ") + labels.value().note;
        return Failure();
    }
    const CutTimes times = readCutTimes(*text);
    if (times.failure)
        return unusable(
            QStringLiteral("the times of %1 cannot be used: %2").arg(option, times.failure.text));
    if (times.ns.empty())
        return unusable(QStringLiteral("%1 gives no time to cut at").arg(option));
    flac.kind = FlacPlanKind::AtTimes;
    flac.cutTimesNs = times.ns;
    if (!times.note.isEmpty())
        options.note = option + QStringLiteral(": ") + times.note;
    return Failure();
}

// Which of the options that place the cuts were given, in the help's order.
QStringList givenPlanKinds(const OptionValues &given)
{
    // The order is fixed, so that messages name the options as --help lists them.
    QStringList kinds;
    for (const char *name : {"every", "parts", "at", "at-file", "silence"})
        if (given.isSet(QLatin1String(name)))
            kinds << QStringLiteral("--") + QLatin1String(name);
    return kinds;
}

// --parts, --jobs, --min-last and --snap, which moves equal cuts only.
Failure readLengths(const OptionValues &given, CutOptions &options)
{
    FlacPlanOptions &flac = options.flac;
    // --parts is allowed up to 1000000 pieces and --jobs up to 256; an absent --jobs reads as 0
    // workers.
    const Result<qint64> parts = readCount(given, QStringLiteral("parts"), 1000000, flac.parts);
    if (!parts)
        return parts.failure();
    flac.parts = *parts;
    const Result<qint64> jobs = readCount(given, QStringLiteral("jobs"), 256, 0);
    if (!jobs)
        return jobs.failure();
    options.workers = int(*jobs);
    const Result<qint64> minLast = readTime(given, QStringLiteral("min-last"), flac.minLastSeconds);
    if (!minLast)
        return minLast.failure();
    flac.minLastSeconds = *minLast;
    const Result<qint64> snap = readTime(given, QStringLiteral("snap"), flac.snapSeconds);
    if (!snap)
        return snap.failure();
    flac.snapSeconds = *snap;
    // The kind is not Equal only after --at, --at-file or --silence, and readCutOptions() lets
    // only one plan option through. So the list holds exactly one name, and joining it with
    // nothing gives, for example, "--silence".
    if (flac.snapSeconds > 0 && flac.kind != FlacPlanKind::Equal)
        return unusable(QStringLiteral("--snap moves the cuts of pieces of equal length; it "
                                       "does not go with %1")
                            .arg(givenPlanKinds(given).join(QString())));
    return Failure();
}

// --copy and --no-md5.
Failure readCopy(const OptionValues &given, CutOptions &options)
{
    options.copyFrames = given.isSet(QStringLiteral("copy"));
    options.computeMd5 = !given.isSet(QStringLiteral("no-md5"));
    if (!options.computeMd5 && !options.copyFrames)
        return unusable(QStringLiteral("--no-md5 goes with --copy only"));
    return Failure();
}

// --name and --number.
Failure readNaming(const OptionValues &given, CutOptions &options)
{
    if (given.isSet(QStringLiteral("name"))) {
        options.flac.namePattern = given.value(QStringLiteral("name"));
        // The pattern is parsed only to check it; what is stored is its text.
        const NamePattern pattern(options.flac.namePattern);
        if (pattern.failure())
            return unusable(QStringLiteral("the name pattern \"%1\" cannot be used: %2")
                                .arg(options.flac.namePattern, pattern.failure().text));
    }
    options.flac.number = given.isSet(QStringLiteral("number"));
    return Failure();
}

// --dry-run, --json, --plot, --plot-size and --write-cue: what is printed, drawn or written.
Failure readListing(const OptionValues &given, CutOptions &options)
{
    options.dryRun = given.isSet(QStringLiteral("dry-run"));
    options.json = given.isSet(QStringLiteral("json"));
    if (given.isSet(QStringLiteral("plot-size"))) {
        // --plot-size is read and checked even without --plot.
        options.plotSize = plotSizeOf(given.value(QStringLiteral("plot-size")));
        if (!options.plotSize.isValid())
            return unusable(QStringLiteral("the size \"%1\" of --plot-size cannot be used: give "
                                           "WIDTHxHEIGHT in pixels, each from 64 to 16384")
                                .arg(given.value(QStringLiteral("plot-size"))));
    }
    options.plotPath = given.value(QStringLiteral("plot"));
    if (given.isSet(QStringLiteral("plot")) && !options.dryRun)
        return unusable(QStringLiteral("--plot goes with --dry-run only"));
    options.cuePath = given.value(QStringLiteral("write-cue"));
    if (given.isSet(QStringLiteral("write-cue")) && !options.dryRun)
        return unusable(QStringLiteral("--write-cue goes with --dry-run only"));
    return Failure();
}

} // namespace

Failure snapProblem(const CutOptions &options, qint64 intervalSeconds)
{
    const qint64 snap = options.flac.snapSeconds;
    // Nothing is refused when there is no snap, when --parts is given (its pieces are not
    // intervalSeconds long), or when the snap is shorter than a piece. For example, --every 5:00
    // with --snap 5:00 (300 s each) is refused, while --snap 4:59 passes.
    if (snap <= 0 || options.flac.parts > 0 || snap < intervalSeconds)
        return Failure();
    return unusable(QStringLiteral("--snap %1 is not shorter than the pieces of --every %2: give "
                                   "a shorter --snap")
                        .arg(formatSeconds(snap), formatSeconds(intervalSeconds)));
}

CutOptions readCutOptions(const OptionValues &given)
{
    CutOptions options;
    const QStringList kinds = givenPlanKinds(given);
    // When more than one plan option is given, two are named as "both --at and --silence", and
    // three or more as a comma list.
    if (kinds.size() > 1) {
        options.failure = unusable(
            QStringLiteral("give one of --every, --parts, --at, --at-file and --silence, not %1")
                .arg(kinds.size() == 2
                         ? QStringLiteral("both ") + kinds.join(QStringLiteral(" and "))
                         : kinds.join(QStringLiteral(", "))));
        return options;
    }
    // In this order: the first option that cannot be used is the one named.
    using Step = Failure (*)(const OptionValues &, CutOptions &);
    // The order matters beyond the message: readPlan sets the kind that both readLengths' --snap
    // check and readCue's check read, so it must run before them. The assignment keeps the first
    // failure in options.failure and ends the loop.
    for (const Step step : {readPlan, readLengths, readCopy, readNaming, readCue, readListing})
        if ((options.failure = step(given, options)))
            break;
    return options;
}

FlacPlanOptions withCutTimes(FlacPlanOptions options, const std::vector<qint64> &times)
{
    // With no times, the options are returned as they came, plan kind and all.
    if (times.empty())
        return options;
    options.kind = FlacPlanKind::AtTimes;
    options.cutTimesNs = times;
    // parts and snapSeconds are cleared so that the times alone place the cuts; readLengths
    // refuses --snap with any plan but equal pieces.
    options.parts = 0;
    options.snapSeconds = 0;
    return options;
}

QString firstNonFlac(const QStringList &files)
{
    // A path that does not exist is passed over; the result is empty when every existing file is a
    // FLAC stream.
    for (const QString &file : files)
        if (QFileInfo::exists(file) && !isFlacStream(file))
            return file;
    return QString();
}

QByteArray pieceJson(const QString &input, qint64 number, const QString &path,
                     const QString &reason)
{
    // A failed piece carries "error" in place of "path", next to the same "input" and "piece".
    QJsonObject object{{QStringLiteral("input"), input}, {QStringLiteral("piece"), number}};
    if (reason.isEmpty())
        object.insert(QStringLiteral("path"), path);
    else
        object.insert(QStringLiteral("error"), reason);
    return line(object);
}

QByteArray summaryJson(const SplitResult &result)
{
    // The real names: JSON escapes what a terminal would act on.
    QJsonArray checks;
    for (const SplitResult::FileCheck &check : result.fileChecks)
        checks.append(check.input.isEmpty() ? check.verdict
                                            : check.input + QStringLiteral(": ") + check.verdict);
    QString outcome;
    switch (result.outcome) {
    case SplitResult::Outcome::Done:
        outcome = QStringLiteral("done");
        break;
    case SplitResult::Outcome::Failed:
        outcome = QStringLiteral("failed");
        break;
    // Cancelled shares the word "stopped" with a stopped file's outcome, and Ignored and
    // NotStarted both read "not started".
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
    // Falls back to the plain summary when no real-name version was made.
    const QString summary =
        result.summaryRealNames.isEmpty() ? result.summary : result.summaryRealNames;
    return line({{QStringLiteral("summary"), summary},
                 {QStringLiteral("outcome"), outcome},
                 {QStringLiteral("piecesPlanned"), result.piecesPlanned},
                 {QStringLiteral("piecesWritten"), result.piecesWritten},
                 {QStringLiteral("piecesFailed"), result.piecesFailed},
                 {QStringLiteral("filesFailed"), result.filesFailed},
                 {QStringLiteral("checks"), checks},
                 {QStringLiteral("files"), files}});
}

FlacCutPlan listedPlan(const QString &file, qint64 intervalSeconds, const CutOptions &options,
                       const QString &outputFolder)
{
    FlacCutRequest request;
    request.inputPath = file;
    request.intervalSeconds = intervalSeconds;
    request.options = options.flac;
    request.options.outputFolder = outputFolder;
    // planAhead and the folder are set on a copy of the options, so the caller's CutOptions are
    // unchanged.
    request.options.planAhead = true;
    const qint64 planned = announcedPieceCount(file, intervalSeconds, options.flac);
    // Piece names take announcedPieceCount() as their count, and the path is the folder plus the
    // name's file part, cleaned. The lambda captures file, outputFolder and planned by reference,
    // all of which are alive during the planFlacCut call.
    request.piecePath = [&](qint64 number) {
        return normalizedPath(outputFolder + u'/' +
                              fileNamePart(defaultPieceName(file, number, planned)));
    };
    return planFlacCut(request, nullptr);
}

namespace {

// What the real run would say at its end of a planned file; false when the
// run would fail it: damage fails the file, a header claiming less does not.
bool tellPlanProblems(const QString &file, const FlacCutPlan &plan, const PlanOutput &output)
{
    // Every check runs, so each problem of a file is told, not only the first.
    bool fine = true;
    // The run fails a file whose pieces are already there before it starts.
    QStringList paths;
    for (const QString &path : plan.paths)
        paths << path;
    if (const Failure there = existingPiecesProblem(paths)) {
        output.problem(file, there.text);
        fine = false;
    }
    if (plan.damage) {
        output.problem(file, plan.damage.text + QStringLiteral("; planned by the audio before it"));
        fine = false;
    } else if (!plan.headerNote.isEmpty()) {
        output.problem(file, plan.headerNote);
        // For example, a header claiming 1000000 samples where 900000 were planned fails the file.
        if (plan.info.totalSamples > plan.samples)
            fine = false;
    }
    // The tags are read from the file apart from the plan, and their damage fails the file too.
    if (const QString tags = readFlacTags(file).damage; !tags.isEmpty()) {
        output.problem(file, tags);
        fine = false;
    }
    return fine;
}

// Each piece's line, text or JSON; false at the first line that did not
// reach its reader.
bool printPieces(const QString &file, const FlacCutPlan &plan, bool json, const PlanOutput &output)
{
    const unsigned rate = plan.info.sampleRate;
    // For each piece k (counted from 0 and shown as k + 1), its path, start and length come from
    // the plan. For example, a start of 441000 at 44100 Hz gives "start" 10 and "startSample"
    // 441000 in JSON.
    for (qint64 k = 0; k < plan.count(); ++k) {
        const QString &path = plan.paths[std::size_t(k)];
        const quint64 start = plan.plan.pieceStart(k);
        const quint64 length = plan.plan.length(k, plan.samples);
        const bool written =
            json ? output.json(line({{QStringLiteral("input"), file},
                                     {QStringLiteral("piece"), k + 1},
                                     {QStringLiteral("path"), path},
                                     {QStringLiteral("start"), double(start) / rate},
                                     {QStringLiteral("startSample"), qint64(start)},
                                     {QStringLiteral("samples"), qint64(length)}}))
                 : output.text(path + QStringLiteral("  start ") + seconds(start, rate) +
                               QStringLiteral("  length ") + seconds(length, rate) +
                               QStringLiteral(" (%1 samples)\n").arg(length));
        if (!written)
            return false;
    }
    return true;
}

} // namespace

int printPlans(const QStringList &files, qint64 intervalSeconds, const CutOptions &options,
               const QString &outputFolder, const PlanOutput &output)
{
    int status = 0;
    for (const QString &file : files) {
        const FlacCutPlan plan = listedPlan(file, intervalSeconds, options, outputFolder);
        // A file that cannot be planned is told and skipped; the others are still listed.
        if (plan.failure) {
            output.problem(file, failureClause(plan.failure));
            status = 1;
            continue;
        }
        // Problems found in a plan set the status, but its pieces are still listed.
        if (!tellPlanProblems(file, plan, output))
            status = 1;
        // Nobody reads the rest: a full device or a closed pipe.
        if (!printPieces(file, plan, options.json, output))
            return 1;
    }
    // The status is 0 only when every file was planned and listed without a problem.
    return status;
}

} // namespace tessaline
