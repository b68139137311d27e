// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/stop_signals.h"

#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessaline {

namespace {

// Written by the handler, read by the window's event loop: a handler may do
// little more than write(2).
int g_wakeFds[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFds[1], &byte, 1);
    errno = savedErrno;
}

void drainWakeBytes()
{
    char bytes[64];
    while (::read(g_wakeFds[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void closeOnStopSignals(QWidget &window)
{
    if (g_wakeFds[0] < 0 && ::pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wakeFds[0] = g_wakeFds[1] = -1;
        return; // the program keeps the signals' usual ends
    }
    // A signal meant for an earlier window must not close this one.
    drainWakeBytes();
    auto *notifier = new QSocketNotifier(g_wakeFds[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        drainWakeBytes();
        window.close();
    });

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace tessaline
