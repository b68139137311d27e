// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs the Preview Cuts window on FILE (offscreen), the third cut
// selected, for the README:
//
//   preview_screenshot FILE OUT.png INTERVAL_SECONDS SNAP_SECONDS

#include "core/preview/levels_cache.h"
#include "gui/preview/cut_preview_window.h"
#include "gui/preview/waveform_widget.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

using namespace tessaline;

// Opens the Preview Cuts window on FILE with the given interval and snap and numbered pieces. When
// the first plan is shown it selects the third cut, zooms out to the whole file, and saves a grab
// of the window as PNG 100 ms later.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: preview_screenshot FILE OUT.png INTERVAL SNAP\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    FlacPlanOptions options;
    options.snapSeconds = atoi(argv[4]);
    options.number = true;
    LevelsCache cache;
    CutPreviewWindow window(QString::fromLocal8Bit(argv[1]), atoi(argv[3]), options, &cache);
    window.resize(1100, 640);
    // Stays 1 unless the save succeeds, so an exit from the event loop without a save reports
    // failure.
    int status = 1;
    // Selecting a cut needs a plan, so the selection waits for planShown rather than
    // window.show().
    QObject::connect(&window, &CutPreviewWindow::planShown, &window, [&] {
        window.selectCut(3);
        window.waveform()->showWholeFile();
        // The grab runs from a later timer, after the event loop has run again following the
        // selection and the zoom.
        QTimer::singleShot(100, &window, [&] {
            status = window.grab().save(out, "PNG") ? 0 : 1;
            app.quit();
        });
    });
    window.show();
    app.exec();
    return status;
}
