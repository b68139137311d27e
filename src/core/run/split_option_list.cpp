// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/split_option_list.h"

#include "core/cue/cue_text.h"
#include "core/settings/settings_store.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_interval.h"

namespace tessaline {

namespace {

using Kind = SplitOption::Kind;

constexpr qint64 MostParts = 1000000;

bool isOn(const SplitOptionValues &values, const char *key)
{
    return values.value(QLatin1String(key)) == QLatin1String("1");
}

QString valueOf(const SplitOptionValues &values, const SplitOption &option)
{
    return values.value(QLatin1String(option.valueKey), QLatin1String(option.defaultValue));
}

// Whether a choice takes part in a run: a level always, a companion while
// its switch is on, the others when on.
bool applies(const SplitOptionValues &values, const SplitOption &option)
{
    if (*option.follows)
        return isOn(values, option.follows);
    return !*option.switchKey || isOn(values, option.switchKey);
}

} // namespace

const std::vector<SplitOption> &splitOptionList()
{
    static const std::vector<SplitOption> list = {
        {Kind::Level, "compression", "", "Compression", "5", "Encode again at level",
         "FLAC pieces are encoded afresh: 0 is fastest, 8 makes the smallest files; the sound "
         "is the same."},
        {Kind::Switch, "copy", "LosslessCopy", "", "0", "Lossless copy",
         "Pieces are made of the file's own frames, much faster; some hardware players do not "
         "read such variable-blocksize streams."},
        {Kind::Count, "parts", "EqualPartsOn", "EqualParts", "2", "Split into equal parts",
         "Each file is cut into this many pieces of equal length instead of one every interval."},
        {Kind::Pause, "silence", "SilenceOn", "Silence", "2,-50", "Cut in every pause",
         "Each file is cut in the middle of every pause at least this long (seconds, then its "
         "level in dBFS after a comma) instead of once every interval."},
        {Kind::Time, "snap", "SnapOn", "Snap", "0:05", "Move each cut to a pause",
         "Each cut moves to the quietest moment within this time of it, so words are not cut "
         "in two."},
        {Kind::Time, "min-last", "MinLastOn", "MinLast", "0:30", "Join a short last piece",
         "A last piece shorter than this is joined to the piece before it."},
        {Kind::Switch, "cue", "CueTracks", "", "0",
         "Where a file has a cue sheet, cut at its tracks",
         "Its cue sheet (in the file, or a .cue of its name beside it) gives one piece per "
         "track, named \"01 - Title\" and tagged from the sheet; other files are cut as above."},
        {Kind::Pregap, "pregap", "", "CuePregap", "end", "A track's pregap",
         "The gap some sheets mark before a track (its INDEX 00) is heard at the end of the "
         "track before, or at the start of its own.",
         "CueTracks"},
        {Kind::Charset, "cue-charset", "", "CueCharset", "", "Read .cue files as",
         "The character set of a .cue file beside the audio; left empty it is found from the "
         "sheet's bytes. Old Windows rippers wrote their own code page.",
         "CueTracks"},
        {Kind::Pattern, "name", "NamePatternOn", "NamePattern", NamePattern::Default,
         "Name the pieces",
         "Built from {name}, {n}, {n:04} (the number with four digits), {count}, {start}, and "
         "{title} and {artist} of cue sheet tracks."},
        {Kind::Switch, "number", "NumberTracks", "", "0", "Number the pieces in their tags",
         "Each piece gets a track number and total, and \"(k/n)\" after its title."},
    };
    return list;
}

const SplitOption *splitOptionByFlag(const QString &flag)
{
    for (const SplitOption &option : splitOptionList())
        if (flag == QLatin1String(option.flag))
            return &option;
    return nullptr;
}

SplitOptionValues defaultSplitOptionValues()
{
    SplitOptionValues values;
    for (const SplitOption &option : splitOptionList()) {
        // A switch alone keeps its state in its own key; a switch with a value is off at first.
        if (*option.switchKey)
            values.insert(QLatin1String(option.switchKey),
                          *option.valueKey ? QStringLiteral("0")
                                           : QLatin1String(option.defaultValue));
        if (*option.valueKey)
            values.insert(QLatin1String(option.valueKey), QLatin1String(option.defaultValue));
    }
    return values;
}

SplitOptionValues readSplitOptionValues(const SettingsStore &settings)
{
    SplitOptionValues values = defaultSplitOptionValues();
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() = settings.get(it.key(), it.value());
    return values;
}

Failure saveSplitOptionValues(SettingsStore &settings, const SplitOptionValues &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (Failure failure = settings.save(it.key(), it.value()))
            return failure;
    return Failure();
}

SplitRunOptions splitRunOptions(const SplitOptionValues &values)
{
    SplitRunOptions run;
    CutOptions &cut = run.cut;
    for (const SplitOption &option : splitOptionList()) {
        if (!applies(values, option))
            continue;
        const QString text = valueOf(values, option);
        const QString flag = QLatin1String(option.flag);
        switch (option.kind) {
        case Kind::Switch:
            if (flag == QLatin1String("copy"))
                cut.copyFrames = true;
            else if (flag == QLatin1String("number"))
                cut.flac.number = true;
            else if (flag == QLatin1String("cue")) {
                // As the command line says it: the sheet's tracks or the pauses.
                if (cut.flac.kind != FlacPlanKind::Equal) {
                    cut.error = QStringLiteral("--cue places the cuts at a cue sheet's tracks; "
                                               "it does not go with --at, --at-file or --silence");
                    return run;
                }
                cut.flac.kind = FlacPlanKind::CueTracks;
            }
            break;
        case Kind::Level: {
            bool ok = false;
            const int level = text.toInt(&ok);
            if (!ok || level < 0 || level > 8) {
                cut.error = QStringLiteral("the compression level \"%1\" cannot be used: give a "
                                           "number from 0 to 8")
                                .arg(text);
                return run;
            }
            run.compressionLevel = level;
            break;
        }
        case Kind::Count: {
            bool ok = false;
            const qint64 count = text.toLongLong(&ok);
            if (!ok || count < 1 || count > MostParts) {
                cut.error = QStringLiteral("the number \"%1\" of --%2 cannot be used: give a whole "
                                           "number from 1 to %3")
                                .arg(text, flag)
                                .arg(MostParts);
                return run;
            }
            cut.flac.parts = count;
            break;
        }
        case Kind::Time: {
            const std::optional<SplitInterval> time = SplitInterval::parse(text);
            if (!time) {
                cut.error = QStringLiteral("the time \"%1\" of --%2 cannot be used: give "
                                           "minutes:seconds (0:05), hours:minutes:seconds "
                                           "(1:30:00) or seconds (5), above zero")
                                .arg(text, flag);
                return run;
            }
            (flag == QLatin1String("snap") ? cut.flac.snapSeconds : cut.flac.minLastSeconds) =
                time->seconds();
            break;
        }
        case Kind::Pause:
            cut.error = readPauseRule(text, cut.flac.pause);
            if (!cut.error.isEmpty())
                return run;
            cut.flac.kind = FlacPlanKind::AtPauses;
            break;
        case Kind::Pregap:
            if (text != QLatin1String("start") && text != QLatin1String("end")) {
                cut.error = QStringLiteral("the value \"%1\" of --pregap cannot be used: give "
                                           "\"start\" or \"end\"")
                                .arg(text);
                return run;
            }
            cut.flac.cue.gapsToOwnTrack = text == QLatin1String("start");
            break;
        case Kind::Charset:
            if (!text.trimmed().isEmpty() && !isKnownCharset(text)) {
                cut.error = QStringLiteral("the character set \"%1\" of --cue-charset is not known")
                                .arg(text);
                return run;
            }
            cut.flac.cue.charset = text.trimmed();
            break;
        case Kind::Pattern: {
            const NamePattern pattern(text);
            if (!pattern.error().isEmpty()) {
                cut.error = QStringLiteral("the name pattern \"%1\" cannot be used: %2")
                                .arg(text, pattern.error());
                return run;
            }
            cut.flac.namePattern = text;
            break;
        }
        }
    }
    // As the command line reads the same choices.
    if (cut.flac.kind == FlacPlanKind::AtPauses && cut.flac.parts > 0)
        cut.error = QStringLiteral("give one of --every, --parts, --at, --at-file and --silence, "
                                   "not both --parts and --silence");
    else if (cut.flac.kind == FlacPlanKind::AtPauses && cut.flac.snapSeconds > 0)
        cut.error = QStringLiteral("--snap moves the cuts of pieces of equal length; it does not "
                                   "go with --silence");
    return run;
}

QStringList splitOptionArguments(const SplitOptionValues &values)
{
    QStringList arguments;
    for (const SplitOption &option : splitOptionList()) {
        if (!applies(values, option))
            continue;
        const QString flag = QStringLiteral("--") + QLatin1String(option.flag);
        if (option.kind == Kind::Switch) {
            arguments << flag;
            continue;
        }
        const QString text = valueOf(values, option);
        if (option.kind == Kind::Level &&
            (text == QLatin1String(option.defaultValue) || isOn(values, "LosslessCopy")))
            continue;
        // A companion at its default is what the command line does unasked.
        if (*option.follows && text.trimmed() == QLatin1String(option.defaultValue))
            continue;
        arguments << flag << text;
    }
    return arguments;
}

} // namespace tessaline
