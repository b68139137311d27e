/*
 * Lets a benchmark or a script observe the first shown window. When either environment variable is
 * set, it queues a one-shot callback that prints a timestamp, saves a picture of the window, or
 * both, and then quits the application.
 */
#include "shell/startup_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace tessaline {

void watchStartup(QWidget &window)
{
    const bool stamp = qEnvironmentVariableIsSet("TESSALINE_STARTUP_STAMP");
    const QString screenshot = qEnvironmentVariable("TESSALINE_SCREENSHOT");
    if (!stamp && screenshot.isEmpty())
        return;
    // A zero timer fires once the events that show and paint the window are done.
    QTimer::singleShot(0, &window, [&window, stamp, screenshot] {
        if (stamp) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Milliseconds split into whole seconds and a three-digit fraction: 12345 prints
            // "12.345".
            std::printf("shown %lld.%03lld\n", now / 1000, now % 1000);
            std::fflush(stdout);
        }
        if (!screenshot.isEmpty() && !window.grab().save(screenshot))
            std::fprintf(stderr, "cannot save %s\n", qPrintable(screenshot));
        // Quits even when the picture could not be saved.
        QCoreApplication::quit();
    });
}

} // namespace tessaline
