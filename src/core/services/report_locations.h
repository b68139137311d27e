// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tessaline {

// Where a failure report says it happened: "in <stamp>.<module>.<procedure> at
// line <N>". Users quote these names to support, so they never change; each
// is spelled here once and the commands name their entry.
struct ReportLocation
{
    const char *module;
    const char *procedure;
    const char *stamp = "Quorvel2021/08/31";
};

// The window's start-up steps.
inline constexpr ReportLocation StartUpSteps{"Form1", "Form_Load"};

// The window's commands, one per button.
inline constexpr ReportLocation AddFilesCommand{"Form1", "PushButton1_Click"};
inline constexpr ReportLocation SplitRunCommand{"Form1", "PushButton2_Click"};
inline constexpr ReportLocation AddFolderCommand{"Form1", "PushButton4_Click"};
inline constexpr ReportLocation LoadSamplesCommand{"Form1", "PushButton5_Click"};
inline constexpr ReportLocation ChooseOutputFolderCommand{"Form1", "PushButton6_Click"};

// The folder scan behind "Add All FLAC File(s) In Folder".
inline constexpr ReportLocation FolderScanSteps{"AddFolder", "GetSubDirectories2016",
                                                "Dremmond2021/08/31"};

// Reading an interval's time text, and showing a time that no clock can show.
inline constexpr ReportLocation TimeReading{"Split1", "TimeToDouble"};
inline constexpr ReportLocation TimeFormatting{"Split1", "DoubleToTime"};

} // namespace tessaline
