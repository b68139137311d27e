// SPDX-License-Identifier: GPL-3.0-or-later
// The split run as the window shows it: one button that starts and stops it,
// the controls it ignores shown disabled, and the typed time asked per file.

#include "core/run/split_job.h"
#include "gui/window/main_window.h"
#include "gui/window/typed_time.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tessaline {

bool MainWindow::isSplitting() const
{
    return m_job->isBusy() || m_reportingStop;
}

void MainWindow::startOrStopRun()
{
    // The run goes on in the background and reports through the bar, the
    // pointer and its closing message; the button stops it meanwhile.
    if (m_job->isBusy()) {
        m_job->cancel();
        return;
    }
    if (isSplitting())
        return;
    // A failed check ends the run inside start(), before it returns.
    if (m_job->start() && m_job->isBusy())
        showRunState(true);
}

void MainWindow::showRunState(bool running)
{
    splitButton->setText(running ? QStringLiteral("Stop Splitting")
                                 : QStringLiteral("Start Splitting"));
    // What the run would silently ignore is shown so; adding files still works.
    for (QWidget *control :
         {static_cast<QWidget *>(clearListButton), static_cast<QWidget *>(intervalMenu),
          static_cast<QWidget *>(outputFolderEdit), static_cast<QWidget *>(chooseFolderButton)})
        control->setEnabled(!running);
}

void MainWindow::runFinished(const SplitResult &result)
{
    showRunState(false);
    // A window closed during a run ends the program once the run has stopped.
    if (m_closing) {
        if (m_endProgram)
            m_endProgram();
        return;
    }
    // The job closes a stopped run without a word; the user asked for the stop
    // and learns what was kept.
    if (result.outcome == SplitResult::Outcome::Cancelled) {
        m_reportingStop = true;
        m_context.services.messages->information(result.summary);
        m_reportingStop = false;
    }
}

std::optional<QString> MainWindow::askTime(const QString &prompt, const QString &defaultText)
{
    const QString title = typedTimeTitle(m_runFile);
    QString offered = defaultText;
    for (;;) {
        const std::optional<QString> typed =
            m_context.services.input->askText(title, prompt, offered);
        // Cancel stops the run here: the files before keep their pieces.
        if (!typed || m_closing)
            return std::nullopt;
        if (isUsableTypedTime(*typed))
            return *typed;
        // A typo is no program fault: say which times work and ask again.
        m_context.services.messages->information(QString::fromLatin1(UnusableTimeMessage));
        offered = *typed;
    }
}

} // namespace tessaline
