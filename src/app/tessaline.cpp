// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/duration_probe.h"
#include "gui/services/qt_file_dialogs.h"
#include "gui/services/qt_services.h"
#include "gui/window/main_window.h"
#include "gui/window/startup_probe.h"
#include "gui/window/stop_signals.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

using namespace tessaline;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorundel.Tessaline"));
    // MediaInfo opens names with non-ASCII letters only under a UTF-8 locale.
    ensureUtf8Locale();

    QtMessageBoxes messages;
    QtInputBox input;
    QtFileDialogs dialogs;
    DesktopBrowser browser;
    SystemRandom random;
    PlatformServices services;
    services.messages = &messages;
    services.input = &input;
    services.dialogs = &dialogs;
    services.browser = &browser;
    services.random = &random;

    MainWindow window(services, AppearanceFiles::installed());
    messages.setParent(&window);
    input.setParent(&window);
    // Closing the window in the middle of a command ends the program there and
    // then; every setting was saved when it changed.
    window.setEndProgram([] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    window.startUp();
    window.show();
    // Nothing can be half-written before the window shows.
    closeOnStopSignals(window);
    watchStartup(window);
    return app.exec();
}
