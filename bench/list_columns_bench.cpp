// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the list's "Length" column on a folder of 1,000 FLAC files: the
// time from the end of "Add All FLAC File(s) In Folder" until every row
// shows its length, and the longest time the window went without handling
// its events meanwhile. With --make it first writes the folder: one real
// FLAC file of a few seconds, copied 1,000 times under other names.

#include "core/list/file_facts.h"
#include "core/list/file_list.h"
#include "core/list/list_columns.h"
#include "core/list/scan_runner.h"
#include "core/services/busy_pointer.h"
#include "core/services/platform_services.h"
#include "core/settings/settings_store.h"
#include "gui/list/file_list_view.h"
#include "gui/list/list_commands.h"
#include "gui/services/command_context.h"
#include "printed_messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <utility>

using namespace tessaline;

namespace {

class ChosenFolder : public FileDialogs
{
public:
    explicit ChosenFolder(QString folder) : m_folder(std::move(folder)) {}
    QStringList openFileNames(QWidget *, const QString &, const QString &) override { return {}; }
    QString existingDirectory(QWidget *, const QString &, const QString &) override
    {
        return m_folder;
    }

private:
    QString m_folder;
};

bool makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString first = folder + QStringLiteral("/Track 0001.flac");
    if (QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "sine=f=440:r=44100:d=3", first}) != 0)
        return false;
    for (int t = 2; t <= 1000; ++t)
        if (!QFile::copy(first,
                         folder + QStringLiteral("/Track %1.flac").arg(t, 4, 10, QLatin1Char('0'))))
            return false;
    return true;
}

int rowsWithLength(const FileList &list)
{
    int shown = 0;
    for (int row = 0; row < list.rowCount(); ++row)
        shown +=
            list.data(list.index(row, LengthColumn), Qt::DisplayRole).toString().isEmpty() ? 0 : 1;
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--make"))
        return makeFolder(args[1]) ? 0 : 1;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: list_columns_bench [--make] FOLDER\n");
        return 2;
    }

    PrintedMessages messages;
    ChosenFolder dialogs(args[0]);
    UnseenPointer pointer;
    SettingsStore settings;
    FileList list;
    list.setDefaultPlan(windowPlan(300, FlacPlanOptions()));
    ScanRunner scans;
    FileListView view;
    view.setModel(&list);
    view.resize(900, 400);
    view.setUpColumn();
    view.show();
    CommandContext context;
    context.settings = &settings;
    context.services.messages = &messages;
    context.services.dialogs = &dialogs;
    context.pointer = &pointer;
    context.listView = &view;
    context.fileList = &list;
    context.scans = &scans;
    view.setCommandContext(&context);
    app.processEvents();

    // A timer that is due all the time: each firing is one moment the window
    // handled its events.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    clock.start();
    heartbeat.start();
    addFolderByChooser(context);
    const qint64 scanEnd = clock.nsecsElapsed();
    // Every row's Length shown: checked at each batch the list is told of.
    qint64 allShown = -1;
    QObject::connect(list.facts(), &FileFactsReader::factsReady, [&] {
        if (allShown < 0 && rowsWithLength(list) == list.rowCount()) {
            allShown = clock.nsecsElapsed();
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    if (rowsWithLength(list) == list.rowCount())
        allShown = clock.nsecsElapsed();
    else
        app.exec();
    heartbeat.stop();

    std::printf("rows %d  scan %.0f ms  Length shown %.0f ms after the scan's end"
                "  longest gap %.1f ms\n",
                list.rowCount(), scanEnd / 1e6, (allShown - scanEnd) / 1e6, longest / 1e6);
    return 0;
}
