// SPDX-License-Identifier: GPL-3.0-or-later
// Splits files through the window, as a press of "Start Splitting" does, and
// measures what a user feels: the longest time the window went without
// handling its events, the run's time, and how long the run takes to stop
// when the window is closed in the middle of it.
//
//   split_window_bench OUT_DIR FILE...          the whole run
//   split_window_bench --close-after S OUT FILE  closes the window after S seconds
//   split_window_bench --copy ...                with "Lossless Copy" ticked

#include "core/list/file_list.h"
#include "core/services/platform_services.h"
#include "gui/list/file_list_view.h"
#include "gui/window/main_window.h"
#include "printed_messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace tessaline;

namespace {

class NoInput : public InputBox
{
public:
    QString getText(const QString &, const QString &) override { return QString(); }
};

class NoDialogs : public FileDialogs
{
public:
    QStringList openFileNames(QWidget *, const QString &, const QString &) override { return {}; }
    QString existingDirectory(QWidget *, const QString &, const QString &) override
    {
        return QString();
    }
};

class NoBrowser : public Browser
{
public:
    void open(const QUrl &) override {}
};

class NoDraw : public RandomSource
{
public:
    double next() override { return 0.5; }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    double closeAfter = -1;
    bool copy = false;
    for (;;) {
        if (arguments.size() > 1 && arguments.first() == QLatin1String("--close-after")) {
            closeAfter = arguments.at(1).toDouble();
            arguments = arguments.mid(2);
        } else if (!arguments.isEmpty() && arguments.first() == QLatin1String("--copy")) {
            copy = true;
            arguments = arguments.mid(1);
        } else {
            break;
        }
    }
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: split_window_bench [--copy] [--close-after S] OUT_DIR FILE...\n");
        return 2;
    }

    PrintedMessages messages(false);
    NoInput input;
    NoDialogs dialogs;
    NoBrowser browser;
    NoDraw draw;
    PlatformServices services{&messages, &input, &dialogs, &browser, &draw};
    MainWindow window(services, AppearanceFiles{});
    window.startUp();
    window.show();
    bool ended = false;
    window.setEndProgram([&] { ended = true; });
    window.intervalMenu->setCurrentIndex(11); // " Split Every 5:00"
    auto *losslessCopy = window.findChild<QAction *>(QStringLiteral("LosslessCopy"));
    if (!losslessCopy) {
        std::fprintf(stderr, "split_window_bench: the window has no Lossless Copy entry\n");
        return 2;
    }
    if (losslessCopy->isChecked() != copy)
        losslessCopy->trigger();
    window.outputFolderEdit->setText(QDir(arguments.first()).absolutePath());
    for (const QString &file : arguments.mid(1))
        window.fileList()->add(QDir(file).absolutePath());

    // A timer that should fire every 5 ms: the longest wait between two of its
    // ticks is the longest time the window could not react.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last > 0)
            longestGap = std::max(longestGap, now - last);
        last = now;
    });

    qint64 closedAt = -1;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        closedAt = clock.nsecsElapsed();
        window.close();
    });

    clock.start();
    ticker.start(5);
    window.splitButton->click();
    if (closeAfter >= 0)
        closer.start(int(closeAfter * 1000));
    while (window.isSplitting() && !ended)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = clock.nsecsElapsed();
    std::printf("run %.3f s  longest event gap %.1f ms", double(end) / 1e9,
                double(longestGap) / 1e6);
    if (closedAt >= 0)
        std::printf("  stopped %.1f ms after the close", double(end - closedAt) / 1e6);
    std::printf("\n");
    return 0;
}
