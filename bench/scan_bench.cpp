// SPDX-License-Identifier: GPL-3.0-or-later
// Measures "Add All FLAC File(s) In Folder" on a large tree: its run time, the
// longest time the window went without handling its events, and the peak
// memory. With --make it first builds a tree of 5,000 folders and 100,000 files.

#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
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
#include <QItemSelectionModel>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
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

// 50 folders with 99 sub-folders each (5,000 folders), 20 files in every one.
bool makeTree(const QString &root)
{
    for (int a = 1; a <= 50; ++a) {
        const QString artist = root + QStringLiteral("/Artist %1").arg(a);
        for (int b = 0; b <= 99; ++b) {
            const QString folder = b == 0 ? artist : artist + QStringLiteral("/Album %1").arg(b);
            if (!QDir().mkpath(folder))
                return false;
            for (int t = 1; t <= 20; ++t) {
                QFile file(folder + QStringLiteral("/Track %1.flac").arg(t, 2, 10, QChar(u'0')));
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--make"))
        return makeTree(args[1]) ? 0 : 1;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: scan_bench [--make] TREE\n");
        return 2;
    }

    PrintedMessages messages;
    ChosenFolder dialogs(args[0]);
    UnseenPointer pointer;
    SettingsStore settings;
    FileList list;
    ScanRunner scans;
    FileListView view;
    view.setModel(&list);
    QObject::connect(&view, &FileListView::rowRemovalRequested, &list, &FileList::removeAt);
    view.resize(520, 300);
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
    int handled = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
        ++handled;
    });
    heartbeat.start();

    // Processor time is steadier than the clock on a busy machine.
    const auto cpu = [] {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return std::make_pair(ms(now.ru_utime), ms(now.ru_stime));
    };
    const auto cpuBefore = cpu();
    clock.start();
    addFolderByChooser(context);
    const qint64 scan = clock.nsecsElapsed();
    const auto cpuAfter = cpu();
    // The added rows are laid out at the next event handling; the user waits
    // for that too.
    app.processEvents();
    const qint64 now = clock.nsecsElapsed();
    longest = qMax(longest, now - last);

    heartbeat.stop();
    const int rows = list.count();

    // The list's own commands on all those rows, each with the repaint after it.
    const auto timed = [&](auto &&action) {
        QElapsedTimer step;
        step.start();
        action();
        app.processEvents();
        return step.nsecsElapsed() / 1e6;
    };
    const double scrolled = timed([&] { view.scrollToBottom(); });
    const double removed = timed([&] {
        view.selectionModel()->setCurrentIndex(list.index(0), QItemSelectionModel::ClearAndSelect);
        view.removeSelectedRow();
    });
    const double cleared = timed([&] { clearList(context); });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    // The tree scan on its own, as the command line runs it: no list, no worker.
    QElapsedTimer alone;
    alone.start();
    const qsizetype found = flacFilesInFolder(args[0], messages).size();
    const double scanAlone = alone.nsecsElapsed() / 1e6;

    std::printf("rows %d  scan %.0f ms (user %.0f, system %.0f)  longest gap %.1f ms"
                "  event rounds %d  peak memory %.1f MB"
                "  | scroll to end %.1f ms  remove first row %.1f ms  clear %.1f ms"
                "  | tree scan alone %.0f ms (%lld rows)\n",
                rows, scan / 1e6, cpuAfter.first - cpuBefore.first,
                cpuAfter.second - cpuBefore.second, longest / 1e6, handled,
                usage.ru_maxrss / 1024.0, scrolled, removed, cleared, scanAlone,
                static_cast<long long>(found));
    return 0;
}
