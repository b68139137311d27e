// SPDX-License-Identifier: GPL-3.0-or-later
// The split run as the window shows it: one button that starts and stops it,
// the controls it ignores shown disabled, and the typed time asked per file.

#include "core/list/file_list.h"
#include "core/run/split_job.h"
#include "core/run/split_option_list.h"
#include "gui/window/main_window.h"
#include "gui/window/typed_time.h"

#include <QAction>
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
    if (!takeSplitOptions())
        return;
    m_fileList->clearRunResults();
    // A failed check ends the run inside start(), before it returns.
    if (m_job->start() && m_job->isBusy())
        showRunState(true);
}

// The run follows the stored split options, read as tessaline-split reads its
// arguments; choices that cannot be followed are said before anything is cut.
bool MainWindow::takeSplitOptions()
{
    const SplitRunOptions options = splitRunOptions(readSplitOptionValues(m_settings));
    MessageSink &messages = *m_context.services.messages;
    if (options.cut.failure) {
        messages.information(QStringLiteral("Split Options: ") + options.cut.failure.text + u'.');
        return false;
    }
    if (options.cut.flac.plansWholeFile()) {
        QStringList files;
        for (int i = 1; i <= m_fileList->count(); ++i)
            files << m_fileList->pathAt(i);
        if (const QString other = firstNonFlac(files); !other.isEmpty()) {
            messages.information(other +
                                 QStringLiteral(" is not a FLAC file. Equal parts, cuts at pauses, "
                                                "cue sheet tracks, a joined last piece, named and "
                                                "numbered pieces apply to FLAC files only: turn "
                                                "them off in Split Options, or take the file off "
                                                "the list."));
            return false;
        }
    }
    m_runParts = options.cut.flac.parts > 0 || options.cut.flac.kind != FlacPlanKind::Equal;
    m_job->setFlacOptions(options.cut.flac, options.compressionLevel);
    return true;
}

void MainWindow::showRunState(bool running)
{
    const QString caption =
        running ? QStringLiteral("Stop Splitting") : QStringLiteral("Start Splitting");
    splitButton->setText(caption);
    splitAction->setText(caption);
    // What the run would silently ignore is shown so; adding files still works,
    // and what is added is split in the same run. Loading the samples would
    // change the interval under the run, so it waits like Clear List.
    for (QWidget *control :
         {static_cast<QWidget *>(clearListButton), static_cast<QWidget *>(intervalMenu),
          static_cast<QWidget *>(outputFolderEdit), static_cast<QWidget *>(chooseFolderButton),
          static_cast<QWidget *>(loadSamplesButton)})
        control->setEnabled(!running);
    splitOptionsAction->setEnabled(!running);
    if (!running)
        followSplitOptions();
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
    // The closing message comes once the window is ready for the next run. A
    // stopped run tells the user, who asked for the stop, what was kept.
    switch (result.outcome) {
    case SplitResult::Outcome::Done:
    case SplitResult::Outcome::Failed:
    case SplitResult::Outcome::Cancelled:
        m_reportingStop = true;
        m_context.services.messages->information(result.summary);
        m_reportingStop = false;
        break;
    case SplitResult::Outcome::Ignored:
    case SplitResult::Outcome::NotStarted:
        break;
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
