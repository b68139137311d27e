// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/list/file_list.h"
#include "core/list/scan_runner.h"
#include "core/services/platform_services.h"
#include "core/settings/settings_store.h"
#include "gui/list/file_list_view.h"
#include "gui/list/list_commands.h"
#include "gui/services/command_context.h"

#include "platform_fakes.h"
#include "recording_sink.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// A command context around a real list view, its rows and the real settings
// file, connected as the window connects them; only the boxes, dialogs and
// pointer are stand-ins.
struct ListFixture
{
    ListFixture()
    {
        context.settings = &settings;
        context.services.messages = &messages;
        context.services.dialogs = &dialogs;
        context.pointer = &busy;
        context.listView = &view;
        context.fileList = &list;
        context.scans = &scans;
        context.owner = &view;
        view.setModel(&list);
        // Each row removal or text swap the view asks for goes straight to the list, so tests see
        // the view's requests carried out on the real rows.
        QObject::connect(&view, &tessaline::FileListView::rowRemovalRequested, &list,
                         &tessaline::FileList::removeAt);
        QObject::connect(&view, &tessaline::FileListView::rowTextsSwapRequested, &list,
                         &tessaline::FileList::swapTexts);
        // The lambda captures this, so dropped URLs reach addDroppedFiles with this fixture's
        // context.
        QObject::connect(
            &view, &tessaline::FileListView::filesDropped, &view,
            [this](const QList<QUrl> &urls) { tessaline::addDroppedFiles(context, urls); });
        view.setCommandContext(&context);
        view.setUpColumn();
    }
    // Row paths in list order, for comparing the rows with an expected list.
    QStringList rows() const
    {
        QStringList paths;
        // Rows are read from 1 through count inclusive: with two rows this calls pathAt(1) and
        // pathAt(2).
        for (int i = 1; i <= list.count(); ++i)
            paths.append(list.pathAt(i));
        return paths;
    }

    tessaline::test::FakeMessages messages;
    tessaline::test::FakeDialogs dialogs;
    RecordingPointer busy;
    tessaline::SettingsStore settings;
    // Declared before view, so it is destroyed after view and the view's model never outlives it.
    tessaline::FileList list;
    tessaline::ScanRunner scans;
    tessaline::FileListView view;
    // Declared last, so every member whose address it holds exists before it and is destroyed
    // after it.
    tessaline::CommandContext context;
};
