// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_settings.h"

#include "app/split_cli/split_output.h"
#include "app/split_cli/split_run.h"
#include "core/cue/cue_source.h"
#include "core/files/display_text.h"
#include "core/files/file_ops.h"
#include "core/files/special_file.h"
#include "core/list/folder_scan.h"
#include "core/run/plan_cue.h"
#include "render/plot_file.h"

#include <QDir>
#include <QFileInfo>

namespace tessaline::cli {

namespace {

// The files to split, in the order given. A folder gives its FLAC files and
// those of its sub-folders, in the order "Add All FLAC File(s) In Folder" adds
// them; anything else is taken as given, so that the run reports what it cannot
// read. What the scans left out is said once, as the window's add command does.
QStringList collectInputs(const QStringList &arguments, bool quiet, int *leftOut)
{
    StderrMessages messages({}, quiet);
    QStringList files;
    ScanOmissions omissions;
    for (const QString &argument : arguments) {
        if (isDirectory(argument))
            files << flacFilesInFolder(argument, messages, &omissions);
        else
            files << argument;
    }
    if (!omissions.isEmpty())
        messages.information(omissionsMessage(omissions));
    *leftOut = int(omissions.files);
    return files;
}

// The audio files a cue sheet given alone names, found beside it; each one
// it names that is not there is said on stderr. False when the sheet cannot
// be read (said too).
bool cueSheetInputs(const CueRule &cue, QStringList *files)
{
    const FoundCueSheet sheet = readCueFile(cue.sheetPath, cue.charset);
    if (sheet.failure) {
        printError(QStringLiteral("cue sheet %1: %2.")
                       .arg(QDir::toNativeSeparators(cue.sheetPath), sheet.failure.text));
        return false;
    }
    const QString folder = QFileInfo(cue.sheetPath).path();
    const std::vector<QString> audio = cueSheetAudio(sheet.sheet, folder);
    for (std::size_t k = 0; k < audio.size(); ++k) {
        if (!audio[k].isEmpty())
            *files << audio[k];
        else
            printError(oneLine(cue.sheetPath) + QStringLiteral(" names ") +
                       oneLine(sheet.sheet.files.at(qsizetype(k))) +
                       QStringLiteral(", which is not beside it"));
    }
    return true;
}

int printDryRun(const SplitSettings &settings)
{
    PlanOutput output;
    output.text = [](const QString &line) {
        // A name's own line break is shown, not obeyed.
        return printOut(oneLine(line.chopped(line.endsWith(u'\n') ? 1 : 0)) + u'\n');
    };
    output.json = printJson;
    output.problem = [](const QString &file, const QString &problem) {
        printError(oneLine(file) + QStringLiteral(": ") + oneLine(problem));
    };
    output.stop = stopFlag();
    const int status = printPlans(settings.inputs, settings.interval.seconds(), settings.cut,
                                  settings.folder, output);
    if (stopSignalCame())
        return ExitStopped;
    if (status == 0 && !settings.cut.cuePath.isEmpty()) {
        const Failure failure = writePlanCue(settings.inputs.first(), settings.interval.seconds(),
                                             settings.cut, settings.folder, settings.cut.cuePath);
        if (failure) {
            printError(oneLine(failureClause(failure)) + u'.');
            return failure.kind == FailureKind::Exists ? ExitNotStarted : ExitFailed;
        }
    }
    if (status != 0 || settings.cut.plotPath.isEmpty())
        return status == 0 ? ExitDone : ExitFailed;
    const Failure plot =
        writePlotFile(settings.inputs.first(), settings.interval.seconds(), settings.cut.flac,
                      settings.folder, settings.cut.plotPath, settings.cut.plotSize, stopFlag());
    if (stopSignalCame())
        return ExitStopped;
    if (plot)
        printError(failureClause(plot));
    return plot ? ExitFailed : ExitDone;
}

// Names that collide in any file stop the whole run, before its first piece.
bool namesCollide(const SplitSettings &settings)
{
    for (const QString &input : settings.inputs) {
        if (!QFileInfo::exists(input))
            continue;
        FlacCutRequest request;
        request.inputPath = input;
        request.intervalSeconds = settings.interval.seconds();
        request.options = settings.cut.flac;
        request.options.outputFolder = settings.folder;
        // Names before any snapping: the scan for pauses would run twice. A
        // cut at pauses is named when its file's turn comes, for the same reason.
        request.options.snapSeconds = 0;
        if (request.options.kind == FlacPlanKind::AtPauses)
            continue;
        const FlacCutPlan plan = planFlacCut(request, stopFlag());
        if (stopSignalCame())
            return false;
        if (plan.failure.kind == FailureKind::Naming) {
            printError(oneLine(input) + QStringLiteral(": ") + failureClause(plan.failure) +
                       QStringLiteral("; nothing was written"));
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<SplitSettings> readSettings(const ParsedCommand &command)
{
    if (command.files.contains(QStringLiteral("-"))) {
        printUsageError(QStringLiteral("reading standard input is not supported"));
        return std::nullopt;
    }
    SplitSettings settings;
    const OptionValues &options = command.options;
    const QString every = options.isSet(QStringLiteral("every"))
                              ? options.value(QStringLiteral("every"))
                              : QStringLiteral("5:00");
    const std::optional<SplitInterval> interval = SplitInterval::parse(every);
    if (!interval) {
        printUsageError(QStringLiteral("the time \"") + every +
                        QStringLiteral("\" cannot be used: give minutes:seconds (5:00), "
                                       "hours:minutes:seconds (1:30:00) or seconds (90), above "
                                       "zero"));
        return std::nullopt;
    }
    settings.interval = *interval;
    const QString level = options.isSet(QStringLiteral("compression"))
                              ? options.value(QStringLiteral("compression"))
                              : QStringLiteral("5");
    const Result<int> levelRead = readCompressionLevel(level);
    if (!levelRead) {
        printUsageError(levelRead.failure().text);
        return std::nullopt;
    }
    settings.level = *levelRead;
    settings.folder = options.isSet(QStringLiteral("out")) ? options.value(QStringLiteral("out"))
                                                           : QDir::currentPath();
    settings.cut = readCutOptions(options);
    if (!settings.cut.failure)
        settings.cut.failure = snapProblem(settings.cut, settings.interval.seconds());
    if (settings.cut.failure) {
        printUsageError(settings.cut.failure.text);
        return std::nullopt;
    }
    settings.quiet = options.isSet(QStringLiteral("quiet"));
    if (!settings.cut.note.isEmpty())
        StderrMessages({}, settings.quiet).information(settings.cut.note + u'.');
    settings.inputs = collectInputs(command.files, settings.quiet, &settings.filesLeftOut);
    // A sheet given alone brings its files: those of several FILE lines too.
    const CueRule &cue = settings.cut.flac.cue;
    if (settings.inputs.isEmpty() && !cue.sheetPath.isEmpty() &&
        !cueSheetInputs(cue, &settings.inputs))
        return std::nullopt;
    return settings;
}

std::optional<int> checkBeforeRun(const SplitSettings &settings)
{
    if (settings.inputs.isEmpty()) {
        printUsageError(QStringLiteral("no files given: name the files or folders to split"));
        return ExitNotStarted;
    }
    // Before any input is opened: a FIFO or a device would make the run wait
    // for ever on it.
    for (const QString &input : settings.inputs) {
        if (const Failure special = specialFileRefusal(input)) {
            printError(oneLine(input) + QStringLiteral(": ") + special.text +
                       QStringLiteral("; nothing was read."));
            return ExitNotStarted;
        }
    }
    if (settings.cut.flacOnly()) {
        const QString other = firstNonFlac(settings.inputs);
        if (!other.isEmpty()) {
            printError(oneLine(other) +
                       QStringLiteral(" is not a FLAC file; --parts, --at, --at-file, "
                                      "--silence, --min-last, --snap, --cue, --name, --number, "
                                      "--dry-run and --json apply to FLAC files only"));
            return ExitNotStarted;
        }
    }
    if (!settings.cut.plotPath.isEmpty() && settings.inputs.size() != 1) {
        printError(QStringLiteral("--plot draws one file; give one FLAC file"));
        return ExitNotStarted;
    }
    // Refused before any audio is read: the picture never replaces a file.
    if (!settings.cut.plotPath.isEmpty()) {
        if (const Failure refused = plotPathRefusal(settings.cut.plotPath)) {
            printError(refused.text + u'.');
            return ExitNotStarted;
        }
    }
    if (!settings.cut.cuePath.isEmpty()) {
        if (settings.inputs.size() != 1) {
            printError(QStringLiteral("--write-cue writes the pieces of one file; give one FLAC "
                                      "file."));
            return ExitNotStarted;
        }
        if (QFileInfo::exists(settings.cut.cuePath)) {
            printError(oneLine(settings.cut.cuePath) +
                       QStringLiteral(" is already there; it is not replaced."));
            return ExitNotStarted;
        }
    }
    // A dry run writes nothing, so its folder need not exist yet.
    if (settings.cut.dryRun)
        return printDryRun(settings);
    if (!isDirectory(settings.folder)) {
        printError(oneLine(settings.folder) + QStringLiteral(": the output folder does not exist"));
        return ExitNotStarted;
    }
    if (!settings.cut.flac.namePattern.isEmpty() && namesCollide(settings))
        return ExitNotStarted;
    return std::nullopt;
}

} // namespace tessaline::cli
