// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1String>
#include <vector>

namespace tessaline {

// One option of tessaline-split: how it is spelled, the value it takes and
// what --help says of it. The parser and --help both read the table, and the
// window's split options name theirs from it, so that a name or a value's
// form is written once.
struct CommandOption
{
    const char *name;
    char shortName;        // 0: none
    const char *valueName; // nullptr: a switch
    // nullptr: an alias kept for old scripts, not shown; it stands for the
    // shown option of its short name.
    const char *help;
    bool optionalValue = false; // the value only as --name=VALUE, and it may be left out
};

// Every option in the order --help shows them. A new option is one more row,
// and its reading in readCutOptions() or tessaline-split's settings.
const std::vector<CommandOption> &commandOptions();
// The row of `name` (without "--"); nullptr when there is none.
const CommandOption *commandOption(QLatin1String name);

} // namespace tessaline
