// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/startup_probe.h"

#include "gui/appearance/window_palette.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace tessaline {

namespace {

// Waits for the window's first paint; the moment after it is when the user
// sees the window.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget &window, bool stamp, QString screenshot)
        : QObject(&window), m_window(window), m_stamp(stamp), m_screenshot(std::move(screenshot))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, &FirstPaint::report);
        }
        return false;
    }

private:
    void report()
    {
        if (m_stamp) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            std::printf("shown %lld.%03lld\n", now / 1000, now % 1000);
            std::fflush(stdout);
        }
        if (!m_screenshot.isEmpty() && !m_window.grab().save(m_screenshot))
            std::fprintf(stderr, "cannot save %s\n", qPrintable(m_screenshot));
        QCoreApplication::quit();
    }

    QWidget &m_window;
    bool m_stamp;
    QString m_screenshot;
    bool m_seen = false;
};

} // namespace

void watchStartup(QWidget &window)
{
    const bool stamp = qEnvironmentVariableIsSet("TESSALINE_STARTUP_STAMP");
    const QString screenshot = qEnvironmentVariable("TESSALINE_SCREENSHOT");
    // The window as a dark desktop theme leaves it (the offscreen platform has no theme).
    if (!screenshot.isEmpty() && qEnvironmentVariable("TESSALINE_SCREENSHOT_PALETTE") == "dark")
        QApplication::setPalette(darkDesktopPalette());
    if (stamp || !screenshot.isEmpty())
        new FirstPaint(window, stamp, screenshot);
}

} // namespace tessaline
