// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/split_option_list.h"

#include "core/run/command_options.h"
#include "core/settings/settings_store.h"
#include "core/timing/name_pattern.h"

namespace tessaline {

namespace {

using Kind = SplitOption::Kind;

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

// Whether the choice's option needs a value, as its row in the command
// line's table says; one whose value may be left out (--cue) is given none.
bool takesValue(const SplitOption &option)
{
    const CommandOption *row = commandOption(QLatin1String(option.flag));
    return row && row->valueName && !row->optionalValue;
}

// A choice that takes part in a run, with its value as the command line
// takes it (none for a switch).
struct Choice
{
    const SplitOption *option;
    QString value;
};

std::vector<Choice> choices(const SplitOptionValues &values)
{
    std::vector<Choice> chosen;
    for (const SplitOption &option : splitOptionList()) {
        if (!applies(values, option))
            continue;
        QString text = takesValue(option) ? valueOf(values, option) : QString();
        // A blank character set is none: found from the sheet's bytes.
        if (option.kind == Kind::Charset)
            text = text.trimmed();
        // A companion at its default is what the command line does unasked.
        if (*option.follows && text == QLatin1String(option.defaultValue))
            continue;
        chosen.push_back({&option, text});
    }
    return chosen;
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
    // The choices read as the command line reads them: the same checks, the
    // same words when one cannot be used.
    OptionValues given;
    for (const Choice &choice : choices(values))
        given.set(QLatin1String(choice.option->flag), choice.value);
    SplitRunOptions run;
    const Result<int> level = readCompressionLevel(given.value(QStringLiteral("compression")));
    if (!level) {
        run.cut.failure = level.failure();
        return run;
    }
    run.compressionLevel = *level;
    run.cut = readCutOptions(given);
    return run;
}

QStringList splitOptionArguments(const SplitOptionValues &values)
{
    QStringList arguments;
    for (const Choice &choice : choices(values)) {
        const SplitOption &option = *choice.option;
        if (option.kind == Kind::Level &&
            (choice.value == QLatin1String(option.defaultValue) || isOn(values, "LosslessCopy")))
            continue;
        arguments << QStringLiteral("--") + QLatin1String(option.flag);
        if (takesValue(option))
            arguments << choice.value;
    }
    return arguments;
}

} // namespace tessaline
