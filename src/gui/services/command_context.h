// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/services/platform_services.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace tessaline {

class BusyPointer;
class FileList;
class FileListView;
class ScanRunner;
class SettingsStore;

// What the window's commands work on: the window's controls and services. The
// commands themselves are plain functions that tests call without a window.
struct CommandContext
{
    QWidget *owner = nullptr; // parent of dialogs (the main window)
    SettingsStore *settings = nullptr;
    PlatformServices services;
    BusyPointer *pointer = nullptr;
    FileListView *listView = nullptr;
    FileList *fileList = nullptr; // the rows of listView
    ScanRunner *scans = nullptr;  // folder scans away from the window's thread
    QComboBox *intervalMenu = nullptr;
    QLineEdit *outputFolder = nullptr;
};

} // namespace tessaline
