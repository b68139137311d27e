// SPDX-License-Identifier: GPL-3.0-or-later
// The Preview Cuts window's longest event gap while it reads a file's levels,
// with the window thread's own CPU time in that gap (the rest it waited for a
// core), the time until its first plan shows (offscreen), and then, as a
// yardstick of the machine's load, the longest gap of the same window idle
// for as long again:
//
//   preview_window_bench FILE [--gaps]     --gaps: every gap over 10 ms on stderr

#include "core/preview/levels_cache.h"
#include "core/preview/levels_job.h"
#include "gui/preview/cut_preview_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace tessaline;

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest gap between ticks of a 1 ms timer since the last restart().
struct Gaps
{
    bool print = false;
    const char *phase = "";
    QElapsedTimer sinceTick;
    qint64 cpuAtTick = 0;
    qint64 longest = 0, longestCpu = 0;

    void restart()
    {
        longest = longestCpu = 0;
        sinceTick.restart();
        cpuAtTick = threadCpuNs();
    }
    void tick()
    {
        const qint64 gap = sinceTick.nsecsElapsed(), cpu = threadCpuNs();
        if (print && gap > 10000000)
            std::fprintf(stderr, "%s: gap %.1f ms, own CPU %.1f ms\n", phase, gap / 1e6,
                         (cpu - cpuAtTick) / 1e6);
        if (gap > longest) {
            longest = gap;
            longestCpu = cpu - cpuAtTick;
        }
        sinceTick.restart();
        cpuAtTick = cpu;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_window_bench FILE [--gaps]\n");
        return 2;
    }
    LevelsCache cache;
    QElapsedTimer clock;
    clock.start();
    Gaps gaps;
    gaps.print = argc > 2 && std::strcmp(argv[2], "--gaps") == 0;
    gaps.restart();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { gaps.tick(); });
    CutPreviewWindow window(QString::fromLocal8Bit(argv[1]), 300, {}, &cache);
    // The gaps while the levels are read, from their first report on: the
    // window's making and first showing (fonts, styles) come before.
    bool reading = false;
    qint64 readFrom = 0, cpuFrom = 0;
    int reports = 0;
    QObject::connect(window.levelsJob(), &LevelsJob::progressChanged, &app, [&] {
        ++reports;
        if (reading)
            return;
        reading = true;
        readFrom = clock.nsecsElapsed();
        cpuFrom = threadCpuNs();
        gaps.phase = "reading";
        gaps.restart();
    });
    QObject::connect(&window, &CutPreviewWindow::planShown, &app, [&] {
        std::printf("first plan shown after %.2f s; longest event gap while reading %.1f ms "
                    "(the window's own CPU in it %.1f ms); the window's CPU from the first "
                    "report to the plan shown %.1f ms for %d reports\n",
                    clock.nsecsElapsed() / 1e9, gaps.longest / 1e6, gaps.longestCpu / 1e6,
                    (threadCpuNs() - cpuFrom) / 1e6, reports);
        const qint64 read = clock.nsecsElapsed() - readFrom;
        gaps.phase = "idle";
        gaps.restart();
        QTimer::singleShot(int(read / 1000000), &app, [&] {
            std::printf("the same window idle for as long: longest event gap %.1f ms (own CPU "
                        "%.1f ms)\n",
                        gaps.longest / 1e6, gaps.longestCpu / 1e6);
            app.quit();
        });
    });
    window.show();
    tick.start();
    return app.exec();
}
