// SPDX-License-Identifier: GPL-3.0-or-later
// The Preview Cuts window's longest event gap while it reads a file's levels,
// and the time until its first plan shows (offscreen):
//
//   preview_window_bench FILE

#include "core/preview/levels_cache.h"
#include "core/preview/levels_job.h"
#include "gui/preview/cut_preview_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tessaline;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_window_bench FILE\n");
        return 2;
    }
    LevelsCache cache;
    QElapsedTimer clock, sinceTick;
    clock.start();
    sinceTick.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    CutPreviewWindow window(QString::fromLocal8Bit(argv[1]), 300, {}, &cache);
    // The gaps while the levels are read, from their first report on: the
    // window's first showing (fonts, styles) comes before.
    bool reading = false;
    QObject::connect(window.levelsJob(), &LevelsJob::progressChanged, &app, [&] {
        if (!reading)
            longest = 0;
        reading = true;
    });
    QObject::connect(&window, &CutPreviewWindow::planShown, &app, [&] {
        std::printf("first plan shown after %.2f s; longest event gap while reading %.1f ms\n",
                    clock.nsecsElapsed() / 1e9, longest / 1e6);
        app.quit();
    });
    window.show();
    tick.start();
    return app.exec();
}
