// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/list_commands.h"

#include "core/list/drop_rows.h"
#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
#include "core/list/scan_control.h"
#include "core/list/scan_runner.h"
#include "core/services/busy_pointer.h"
#include "core/services/error_report.h"
#include "core/settings/settings_store.h"
#include "core/timing/split_timing.h"
#include "gui/list/folder_chooser.h"
#include "gui/services/command_context.h"

#include <QFileInfo>
#include <QPointer>

namespace tessaline {

namespace {

// Runs `scan` away from the window's thread while the window goes on; its rows
// go into the context's list as they are found, the rest is returned (nothing
// when the window closed meanwhile).
std::optional<QStringList> runScan(CommandContext &context, MessageSink &messages,
                                   const ScanRunner::Scan &scan)
{
    // The window handles events during the scan; the list may be gone by the
    // time a batch arrives.
    const QPointer<FileList> list(context.fileList);
    const auto addRows = [&list](const QStringList &rows) {
        if (list)
            list->addPaths(rows);
    };
    if (context.scans)
        return context.scans->run(scan, messages, addRows);
    ScanRunner scans;
    return scans.run(scan, messages, addRows);
}

} // namespace

void addFilesByDialog(CommandContext &context)
{
    Trap trap(*context.services.messages, AddFilesCommand);
    QStringList picked;
    trap.at(100, [&] {
        // The dialog opens where the last pick was, also after a restart.
        const QString lastFolder =
            context.settings ? context.settings->lastFileFolder() : QString();
        picked = context.services.dialogs->openFileNamesIn(
            context.owner,
            QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"),
            QStringLiteral("FLAC Files (*.flac)"), lastFolder);
    });
    if (picked.isEmpty())
        return;
    if (context.settings)
        trap.at(100, [&] {
            return context.settings->setLastFileFolder(QFileInfo(picked.first()).path());
        });
    if (picked.size() == 1) {
        context.fileList->add(picked.first());
        return;
    }
    QStringList rows;
    rows.reserve(picked.size());
    for (const QString &path : std::as_const(picked))
        rows.append(normalizedPath(path));
    context.fileList->addPaths(rows);
}

void addFolderByChooser(CommandContext &context)
{
    MessageSink &messages = *context.services.messages;
    Trap trap(messages, AddFolderCommand);
    const QString extension = QStringLiteral("flac");
    trap.at(100, [&] { return context.settings->setExtension(extension); });
    const QString lastFolder = context.settings->lastFolder();
    QString folder;
    trap.at(104, [&] {
        folder = folderChooser(*context.services.dialogs, context.owner,
                               QStringLiteral("Please select folder:"), lastFolder);
    });
    if (folder.isEmpty())
        return;
    trap.at(106, [&] { return context.settings->setLastFolder(folder); });

    // A scan started during a split run must not take the run's hourglass away
    // when it ends: that would let the removal commands change the list under
    // the run.
    const bool wasBusy = context.pointer && context.pointer->isBusy();
    if (context.pointer)
        context.pointer->setBusy(true);
    // The scan lets the window handle events; the window may be gone at its end.
    const QPointer<FileList> list(context.fileList);
    std::optional<QStringList> rows;
    ScanOmissions omissions;
    trap.at(110, [&] {
        const QString pattern = QStringLiteral("*.") + extension;
        rows = runScan(context, messages, [&](MessageSink &scanMessages, ScanControl &control) {
            return scanFolderTree(folder, pattern, scanMessages, &omissions, &control);
        });
    });
    if (list && rows)
        list->addPaths(*rows);
    if (context.pointer)
        context.pointer->setBusy(wasBusy);
    // After the rows are in, so that the list behind the message is complete.
    if (list && rows && !omissions.isEmpty())
        trap.at(116, [&] { messages.information(omissionsMessage(omissions)); });
}

void addDroppedFiles(CommandContext &context, const QList<QUrl> &urls)
{
    // A context without messages (no window around the list) still scans.
    SilentMessages silent;
    MessageSink &messages =
        context.services.messages ? *context.services.messages : static_cast<MessageSink &>(silent);
    const QPointer<FileList> list(context.fileList);
    const std::optional<QStringList> rows =
        runScan(context, messages, [&urls](MessageSink &scanMessages, ScanControl &control) {
            return droppedRows(urls, scanMessages, &control);
        });
    if (list && rows)
        list->addPaths(*rows);
}

void clearList(CommandContext &context)
{
    if (context.pointer && context.pointer->isBusy())
        return;
    context.fileList->clear();
}

} // namespace tessaline
