// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/command_options.h"

#include <QLatin1String>
#include <iterator>

namespace tessaline {

namespace {

// Each row gives the long name, the short letter (0 for none), the value's placeholder (nullptr
// for a switch), the help text, and optionalValue, which only --cue sets, so that it is given bare
// or as --cue=FILE. The limits the help states are the ones the readers in cut_options.cpp check:
// --compression 0 to 8, --jobs up to 256, --plot-size sides 64 to 16384, and --silence down to
// -150 dBFS. --help-all has no help and the short name of --help, so it is the unshown alias
// standing for --help.
const CommandOption Rows[] = {
    {"every", 0, "TIME",
     "length of each piece: minutes:seconds (5:00, 0:05), hours:minutes:seconds (1:30:00) or "
     "seconds (90); default 5:00"},
    {"parts", 0, "N",
     "FLAC files: cut each file into N pieces of equal length (to one sample) "
     "instead of --every"},
    {"at", 0, "T1,T2,...",
     "FLAC files: cut at these times instead of --every, each on the sample nearest it; "
     "times as --every takes them, also with a fraction (1:02:03.500). Times out of order "
     "are put in order, a time given twice is cut once; a time past the end of a file "
     "fails that file"},
    {"at-file", 0, "FILE",
     "FLAC files: as --at, the times read from FILE, one a line (blank lines and lines "
     "or ends of lines after # are left out), or an Audacity label file "
     "(START<TAB>END<TAB>LABEL in seconds): cut at each label's start and a region's end, "
     "each label the TITLE of the piece it starts"},
    {"silence", 0, "MIN[,DB]",
     "FLAC files: cut in the middle of every pause at least MIN long whose level stays "
     "below DB dBFS (default -50) instead of --every; silence before the first sound "
     "and after the last is left with its piece. With --min-last, no piece is shorter "
     "than its time"},
    {"min-last", 0, "TIME",
     "FLAC files: a last piece shorter than TIME is joined to the piece "
     "before it"},
    {"snap", 0, "TIME",
     "FLAC files: move each cut to the quietest moment within TIME of it, so "
     "that speech is not cut mid-word"},
    {"cue", 0, "FILE",
     "FLAC files: where a file has a cue sheet (its own CUESHEET block or tag, a .cue of its "
     "name beside it, or FILE), cut it at its tracks: pieces named {n:02} - {title}, each "
     "tagged from the sheet; files without one are cut as the other options say. A FILE "
     "that names several audio files, given alone, splits each of them found beside it",
     true},
    {"pregap", 0, "WHERE",
     "with --cue: \"start\" puts the gap before a track (INDEX 00) at the start of its own "
     "piece; default \"end\", at the end of the piece before"},
    {"cue-charset", 0, "CHARSET",
     "with --cue: read .cue files in CHARSET (CP1252, SHIFT_JIS, ...) instead of the one "
     "their bytes suggest"},
    {"name", 0, "PATTERN",
     "FLAC files: name the pieces after PATTERN, from {name}, {n}, {n:04}, "
     "{count}, {start} (HH-MM-SS), and with --cue {title} and {artist}; default "
     "{name}-{n:04}"},
    {"number", 0, nullptr,
     "FLAC files: set TRACKNUMBER and TRACKTOTAL and add (k/n) to the "
     "TITLE of each piece"},
    {"copy", 0, nullptr,
     "FLAC files: lossless copy, each piece made of the input's own frames, "
     "only the two frames at its edges encoded again; much faster. The pieces "
     "are variable-blocksize streams, which some hardware players do not "
     "read"},
    {"no-md5", 0, nullptr,
     "with --copy: leave the MD5 of each piece's audio unset and decode "
     "nothing but the frames at the cuts (fastest; every frame's CRCs are "
     "checked, the input's MD5 is not)"},
    {"compression", 0, "N",
     "FLAC compression level of the pieces, 0 (fastest) to 8 (smallest); "
     "default 5"},
    {"jobs", 0, "N", "FLAC files: pieces encoded at once; default the number of cores"},
    {"out", 0, "DIR", "folder for the pieces; default the current folder"},
    {"dry-run", 0, nullptr,
     "FLAC files: print each piece's name, start and length; write "
     "nothing"},
    {"json", 0, nullptr,
     "FLAC files: print one JSON object per finished piece and a closing "
     "summary object"},
    {"plot", 0, "FILE",
     "with --dry-run and one FLAC file: also draw its waveform with every cut "
     "into the PNG picture FILE"},
    {"plot-size", 0, "WxH", "the size of the --plot picture in pixels; default 1600x400"},
    {"write-cue", 0, "FILE",
     "with --dry-run and one FLAC file: also write its pieces as the cue sheet FILE (a "
     "TRACK per piece, its TITLE and start), which --cue=FILE cuts alike; an existing FILE "
     "is never replaced"},
    {"quiet", 'q', nullptr, "print nothing but errors (and what --json or --dry-run asks for)"},
    {"help", 'h', nullptr, "show this help and exit"},
    {"help-all", 'h', nullptr, nullptr},
    {"version", 'v', nullptr, "show the version and exit"},
};

} // namespace

const std::vector<CommandOption> &commandOptions()
{
    // Built from Rows on the first call only. A function-local static is initialised once even
    // when threads race to it, and it lives to the program's end, so commandOption() can hand out
    // pointers into it.
    static const std::vector<CommandOption> options(std::begin(Rows), std::end(Rows));
    return options;
}

// A straight walk in table order that compares the bare name, so the first row of that name wins;
// for example, "help-all" finds its own row and not the row of --help, though both have the short
// name 'h'.
const CommandOption *commandOption(QLatin1String name)
{
    // Both sides are Latin-1 views, and every name in Rows is plain ASCII, so a byte-for-byte
    // match is what finds a row.
    for (const CommandOption &option : commandOptions())
        if (name == QLatin1String(option.name))
            return &option;
    // Unknown names come back null, and so do names given with their dashes.
    return nullptr;
}

} // namespace tessaline
