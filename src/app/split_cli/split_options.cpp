// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/split_cli/split_options.h"

#include "core/files/display_text.h"
#include "core/run/command_options.h"

#include <QFile>
#include <getopt.h>
#include <vector>

namespace tessaline::cli {

namespace {

const std::vector<CommandOption> &Options = commandOptions();

const int RowCount = int(Options.size());
constexpr int FirstLongValue = 0x100; // getopt's value of row i: FirstLongValue + i

// getopt_long's value for a row: its short name, or a number of its own.
int valueOf(int row)
{
    return Options[row].shortName ? Options[row].shortName : FirstLongValue + row;
}

// The shown row getopt_long's value stands for.
int rowOf(int value)
{
    for (int i = 0; i < RowCount; ++i)
        if (valueOf(i) == value && Options[i].help)
            return i;
    return -1;
}

// Why a word that getopt_long refused as a long option was refused.
QString longOptionError(const QString &word)
{
    const QString name = word.mid(2).section(u'=', 0, 0);
    QStringList matches;
    for (int i = 0; i < RowCount; ++i) {
        if (Options[i].help && QLatin1String(Options[i].name).startsWith(name))
            matches << QStringLiteral("--") + QLatin1String(Options[i].name);
    }
    if (matches.size() > 1)
        return QStringLiteral("option '") + oneLine(word) +
               QStringLiteral("' is ambiguous; possibilities: ") + matches.join(u' ');
    return QStringLiteral("unknown option '") + oneLine(word) + u'\'';
}

// A short option that is not one: the whole word is named once, not letter by
// letter, with the way to give a file whose name begins with "-".
QString shortOptionError(const QString &word)
{
    return QStringLiteral("unknown option '") + oneLine(word) +
           QStringLiteral("' (a file whose name begins with \"-\" goes after \"--\" or as ./") +
           oneLine(word) + u')';
}

QString decoded(const char *argument)
{
    return QFile::decodeName(argument);
}

// The word that holds the unknown letter `letter`. getopt_long has moved past
// it when the letter was its last, and not yet when more letters follow.
QString unknownShortWord(const std::vector<char *> &arguments, int letter)
{
    const std::size_t next = std::size_t(optind);
    if (next + 1 < arguments.size() && arguments[next] && arguments[next][0] == '-') {
        const QByteArray word(arguments[next]);
        const qsizetype at = word.indexOf(char(letter), 1);
        if (at > 0 && at + 1 < word.size())
            return decoded(arguments[next]);
    }
    return decoded(arguments[next - 1]);
}

// What getopt_long refused, as one line: `missingValue` when an option that
// needs a value came last.
QString refusal(const std::vector<char *> &arguments, bool missingValue)
{
    const int row = optopt ? rowOf(optopt) : -1;
    const QString name =
        row >= 0 ? QStringLiteral("--") + QLatin1String(Options[row].name) : QString();
    if (missingValue && row >= 0)
        return QStringLiteral("option '") + name + QStringLiteral("' needs a value (") +
               QLatin1String(Options[row].valueName) + u')';
    if (row >= 0)
        return QStringLiteral("option '") + name + QStringLiteral("' takes no value");
    if (optopt == 0)
        return longOptionError(decoded(arguments[std::size_t(optind - 1)]));
    return shortOptionError(unknownShortWord(arguments, optopt));
}

} // namespace

namespace {

// getopt_long's view of the table.
struct GetoptTable
{
    std::vector<option> longOptions;
    QByteArray shortOptions{":"}; // ':' tells a missing value from an unknown option
};

GetoptTable getoptTable()
{
    GetoptTable table;
    for (int i = 0; i < RowCount; ++i) {
        table.longOptions.push_back({Options[i].name,
                                     Options[i].optionalValue ? optional_argument
                                     : Options[i].valueName   ? required_argument
                                                              : no_argument,
                                     nullptr, valueOf(i)});
        if (Options[i].shortName && Options[i].help)
            table.shortOptions +=
                QByteArray(1, Options[i].shortName) + QByteArray(Options[i].valueName ? ":" : "");
    }
    table.longOptions.push_back({nullptr, 0, nullptr, 0});
    return table;
}

} // namespace

ParsedCommand parseCommand(int argc, char **argv)
{
    ParsedCommand command;
    const GetoptTable table = getoptTable();
    // getopt_long reorders what it is given: it gets a copy.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    opterr = 0;
    optind = 0; // a fresh start, also after an earlier parse
    for (;;) {
        const int found = getopt_long(argc, arguments.data(), table.shortOptions.constData(),
                                      table.longOptions.data(), nullptr);
        if (found == -1)
            break;
        if (found == '?' || found == ':') {
            command.action = ParsedCommand::Action::UsageError;
            command.failure = Failure(FailureKind::Unreadable, refusal(arguments, found == ':'));
            return command;
        }
        const int row = rowOf(found);
        command.options.set(QLatin1String(Options[row].name),
                            Options[row].valueName && optarg ? decoded(optarg) : QString());
    }
    for (int i = optind; i < argc; ++i)
        command.files << decoded(arguments[std::size_t(i)]);
    if (command.options.isSet(QStringLiteral("help")))
        command.action = ParsedCommand::Action::Help;
    else if (command.options.isSet(QStringLiteral("version")))
        command.action = ParsedCommand::Action::Version;
    return command;
}

namespace {

constexpr int Indent = 24; // where the help of an option starts
constexpr int Width = 79;

// `text` as lines of at most `Width` columns, each after `Indent` spaces but
// the first, which goes on from column `Indent`.
QString wrapped(const QString &text)
{
    QString out;
    int column = Indent;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (column > Indent && column + 1 + int(word.size()) > Width) {
            out.append(u'\n');
            out.append(QString(Indent, u' '));
            column = Indent;
        } else if (column > Indent) {
            out.append(u' ');
            ++column;
        }
        out.append(word);
        column += int(word.size());
    }
    out.append(u'\n');
    return out;
}

} // namespace

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: tessaline-split [OPTION]... FILE...\n"
        "Cut audio files into pieces of equal length, or at the tracks of a cue sheet.\n"
        "FLAC files are cut in the program, exactly, with every tag and picture in every\n"
        "piece, and their audio is checked against the MD5 in their header; other audio\n"
        "goes to ffmpeg. A folder adds its FLAC files and those of its sub-folders.\n"
        "Pieces are named after their file: Album.flac gives Album-0001.flac,\n"
        "Album-0002.flac, ... A file already in the output folder is never replaced.\n\n"
        "Long options may be shortened to any unique prefix (--ev 0:05), and take their\n"
        "value as --every 0:05 or --every=0:05. \"--\" ends the options.\n\n");
    for (const CommandOption &row : Options) {
        if (!row.help)
            continue;
        QString head = row.shortName ? QStringLiteral("  -") + QLatin1Char(row.shortName) +
                                           QStringLiteral(", --")
                                     : QStringLiteral("      --");
        head += QLatin1String(row.name);
        if (row.valueName)
            head += (row.optionalValue ? QStringLiteral("[=") : QStringLiteral("=")) +
                    QLatin1String(row.valueName) +
                    (row.optionalValue ? QStringLiteral("]") : QString());
        if (head.size() + 2 > Indent)
            head += u'\n' + QString(Indent, u' ');
        else
            head += QString(Indent - int(head.size()), u' ');
        text += head + wrapped(QLatin1String(row.help));
    }
    text += QStringLiteral(
        "\nProgress goes to stderr: one line redrawn in place on a terminal; elsewhere (a\n"
        "log, a pipe, TERM=dumb) a plain line as each file ends and at every 10% of a\n"
        "file of 10 minutes or more. Failures go to stderr as they happen; stdout holds\n"
        "the closing summary, the check of each file and the JSON.\n\n"
        "Exit status: 0 every piece written; 1 some pieces or files failed (or a file's\n"
        "audio does not match its MD5, or the output could not be written); 2 nothing\n"
        "could start (a mistake in the command line); 130 stopped by a signal.\n");
    return text;
}

} // namespace tessaline::cli
