// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/duration_probe.h"
#include "gui/services/qt_file_dialogs.h"
#include "gui/services/qt_services.h"
#include "gui/window/main_window.h"
#include "gui/window/startup_probe.h"
#include "gui/window/stop_signals.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tessaline;

namespace {

const char HelpText[] =
    "Usage: tessaline [QT-OPTION]...\n"
    "Cut audio files into pieces of equal length, in a window: gather FLAC files in\n"
    "a list, pick an interval and an output folder, and press Start Splitting.\n"
    "tessaline-split does the same from the command line.\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the version and exit\n"
    "      --help-all   show this help and the options of Qt, and exit\n";

// The options every Qt program takes (QGuiApplication and QApplication).
const char QtOptionsText[] =
    "\nQt's options:\n"
    "  -platform NAME[:OPTIONS]    the platform plugin: xcb, wayland, offscreen, ...\n"
    "  -platformtheme NAME         the platform theme\n"
    "  -display NAME               the X display (xcb only)\n"
    "  -geometry WxH+X+Y           the window's size and place (xcb only)\n"
    "  -qwindowgeometry WxH+X+Y    the window's size and place\n"
    "  -qwindowtitle TITLE         the window's title\n"
    "  -qwindowicon FILE           the window's icon\n"
    "  -style NAME                 the widget style: fusion, windows, ...\n"
    "  -stylesheet FILE            a Qt style sheet applied to the window\n"
    "  -reverse                    lays the window out right to left\n"
    "  -session ID                 restores an earlier session\n";

// --help and --version answer before anything needs a display. Returns the
// exit status when one of them was asked for, -1 otherwise.
int answerWithoutWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break;
        const bool all = std::strcmp(argument, "--help-all") == 0;
        if (all || std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(HelpText, stdout);
            if (all)
                std::fputs(QtOptionsText, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            std::fputs("tessaline " TESSALINE_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    return -1;
}

// While the window's program connects to the display, Qt's messages wait: a
// display that cannot be reached is then said in one line, exit 1, instead
// of Qt's warnings and an abort.
QStringList g_startupMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtFatalMsg) {
        g_startupMessages << text;
        return;
    }
    std::fputs("tessaline: cannot open a window: no display could be reached (is DISPLAY or "
               "WAYLAND_DISPLAY set? tessaline-split cuts without one)\n",
               stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

// What Qt left of the arguments after taking its own options: the window
// takes no other, and says so as the command line does. Returns the exit
// status when one is left, -1 otherwise.
int refuseUnknownOptions(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return -1;
    const QString first = arguments.at(1);
    const QString what = first.startsWith(u'-') ? QStringLiteral("unknown option '%1'")
                                                : QStringLiteral("unexpected argument '%1'");
    std::fprintf(stderr, "tessaline: %s\nTry 'tessaline --help' for more information.\n",
                 what.arg(first).toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = answerWithoutWindow(argc, argv); answered >= 0)
        return answered;
    qInstallMessageHandler(holdStartupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    if (const int refused = refuseUnknownOptions(QCoreApplication::arguments()); refused >= 0)
        return refused;
    for (const QString &text : std::as_const(g_startupMessages))
        qWarning().noquote() << text;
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
