// SPDX-License-Identifier: GPL-3.0-or-later
// A window that will not close, for test_stop_signals: it stands for the
// window held open by a question nobody answers. Prints "ready" once the stop
// signals are caught and "close refused" for every close it turns down.

#include "gui/window/stop_signals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <cstdio>

namespace {

class StubbornWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        std::puts("close refused");
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StubbornWindow window;
    window.show();
    tessaline::closeOnStopSignals(window);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
