// SPDX-License-Identifier: GPL-3.0-or-later
// Each file's plan as the window edits it: the preview of a file, the reset
// to the window's options, and what a run made of each file.

#include "core/list/file_list.h"
#include "core/list/list_columns.h"
#include "gui/list/file_list_view.h"
#include "gui/preview/cut_preview_window.h"
#include "gui/window/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>

namespace tessaline {

// The preview shows the file's plan (its own, or the window's options) and
// edits the file's own; the pieces go where the run puts them.
void MainWindow::previewFile(const QString &path)
{
    FilePlan plan = m_fileList->planOfPath(path);
    FlacPlanOptions options = plan.options;
    options.outputFolder = outputFolderEdit->text();
    const qint64 seconds = plan.intervalSeconds > 0 ? plan.intervalSeconds : 300;
    auto *preview = qobject_cast<CutPreviewWindow *>(showCutPreview(this, path, seconds, options));
    if (!preview)
        return;
    preview->setFilePlan(plan);
    connect(preview, &CutPreviewWindow::planEdited, this,
            [this, path](const FilePlan &edited) { m_fileList->setPathPlan(path, edited); });
    connect(preview, &CutPreviewWindow::planForEveryFile, this, [this](const FilePlan &from) {
        for (int row = 0; row < m_fileList->rowCount(); ++row)
            m_fileList->setRowPlan(row, m_fileList->planOfRow(row).withOptionRow(from));
    });
    connect(preview, &CutPreviewWindow::windowOptionsRequested, this, [this, path, preview] {
        m_fileList->resetPathPlan(path);
        preview->setFilePlan(m_fileList->planOfPath(path));
    });
    // The preview counted the file's samples: the list shows that length.
    connect(preview, &CutPreviewWindow::planShown, this, [this, path, preview] {
        const CutPreview &shown = preview->preview();
        if (shown.samples > 0 && shown.rate > 0)
            m_fileList->noteCountedLength(path, shown.samples, shown.rate);
    });
}

// "Use the Window's Options" in the list's right-click menu, offered for a
// file with a plan of its own.
void MainWindow::createPlanReset()
{
    useWindowOptionsAction = new QAction(QStringLiteral("Use the Window's Options"), this);
    useWindowOptionsAction->setObjectName(QStringLiteral("UseWindowOptions"));
    fileListView->insertAction(losslessCopyAction, useWindowOptionsAction);
    connect(useWindowOptionsAction, &QAction::triggered, this, [this] {
        const QString path = fileListView->selectedPath();
        if (!path.isEmpty())
            m_fileList->resetPathPlan(path);
    });
    const auto follow = [this] {
        const QString path = fileListView->selectedPath();
        const int row = path.isEmpty() ? -1 : int(m_fileList->rowOfPath(path));
        useWindowOptionsAction->setEnabled(m_fileList->hasOwnPlan(row));
    };
    connect(fileListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, follow);
    connect(m_fileList, &FileList::planChanged, this, follow);
    follow();
}

void MainWindow::noteRunResult(const SplitFileOutcome &outcome)
{
    m_fileList->setRunResult(outcome.input, listResultText(outcome));
}

} // namespace tessaline
