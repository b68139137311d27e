#include "gui/list/list_commands.h"

#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
#include "core/list/scan_pacer.h"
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
const QString Form = QStringLiteral("Form1");
}

void addFilesByDialog(CommandContext &context)
{
    Trap trap(*context.services.messages, Form, QStringLiteral("PushButton1_Click"));
    QStringList picked;
    trap.at(100, [&] {
        // The dialog opens where the last pick was, also after a restart.
        const QString lastFolder = context.settings
                                       ? context.settings->get(QStringLiteral("LastFileFolder"), "")
                                       : QString();
        picked = context.services.dialogs->openFileNamesIn(
            context.owner,
            QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"),
            QStringLiteral("FLAC Files (*.flac)"), lastFolder);
    });
    if (picked.isEmpty())
        return;
    if (context.settings)
        trap.at(100, [&] {
            context.settings->save(QStringLiteral("LastFileFolder"),
                                   QFileInfo(picked.first()).path());
        });
    if (picked.size() == 1) {
        trap.at(102, [&] { context.fileList->add(picked.first()); });
        return;
    }
    QStringList rows;
    rows.reserve(picked.size());
    for (const QString &path : std::as_const(picked))
        rows.append(NormPath(path));
    trap.at(104, [&] { context.fileList->addPaths(rows); });
}

void addFolderByChooser(CommandContext &context)
{
    MessageSink &messages = *context.services.messages;
    Trap trap(messages, Form, QStringLiteral("PushButton4_Click"));
    const QString extension = QStringLiteral("flac");
    trap.at(100, [&] { context.settings->save(QStringLiteral("Extension"), extension); });
    QString lastFolder;
    trap.at(102, [&] { lastFolder = context.settings->get(QStringLiteral("LastFolder"), ""); });
    QString folder;
    trap.at(104, [&] {
        folder = folderChooser(*context.services.dialogs, context.owner,
                               QStringLiteral("Please select folder:"), lastFolder);
    });
    if (folder.isEmpty())
        return;
    trap.at(106, [&] { context.settings->save(QStringLiteral("LastFolder"), folder); });

    // A scan started during a split run must not take the run's hourglass away
    // when it ends: that would let the removal commands change the list under
    // the run.
    const bool wasBusy = context.pointer && context.pointer->isBusy();
    trap.at(108, [&] {
        if (context.pointer)
            context.pointer->setBusy(true);
    });
    // The scan lets the window handle events; the window may be gone at its end.
    const QPointer<FileList> list(context.fileList);
    QStringList rows;
    ScanPacer pacer;
    ScanOmissions omissions;
    trap.at(110, [&] {
        rows =
            ScanFolderTree(folder, QStringLiteral("*.") + extension, messages, &pacer, &omissions);
    });
    trap.at(112, [&] {
        if (list)
            list->addPaths(rows);
    });
    trap.at(114, [&] {
        if (context.pointer)
            context.pointer->setBusy(wasBusy);
    });
    // After the rows are in, so that the list behind the message is complete.
    if (list && !omissions.isEmpty())
        trap.at(116, [&] { messages.information(OmissionsMessage(omissions)); });
}

void clearList(CommandContext &context)
{
    if (context.pointer && context.pointer->isBusy())
        return;
    Trap trap(*context.services.messages, Form, QStringLiteral("PushButton3_Click"));
    trap.at(100, [&] { context.fileList->clear(); });
}

} // namespace tessaline
