#pragma once

#include "core/list/file_list.h"
#include "core/services/platform_services.h"
#include "core/settings/settings_store.h"
#include "gui/list/file_list_view.h"
#include "gui/services/command_context.h"

#include "platform_fakes.h"
#include "recording_sink.h"

#include <QList>
#include <QStringList>

// A command context around a real list view and the real settings file; only
// the boxes, dialogs and pointer are stand-ins.
struct ListFixture
{
    ListFixture()
    {
        context.settings = &settings;
        context.services.messages = &messages;
        context.services.dialogs = &dialogs;
        context.pointer = &busy;
        context.listView = &view;
        context.fileList = view.fileList();
        context.owner = &view;
        view.setCommandContext(&context);
        view.setUpColumn();
    }
    QStringList rows() const
    {
        QStringList paths;
        for (int i = 1; i <= view.fileList()->count(); ++i)
            paths.append(view.fileList()->pathAt(i));
        return paths;
    }

    tessaline::test::FakeMessages messages;
    tessaline::test::FakeDialogs dialogs;
    RecordingPointer busy;
    tessaline::SettingsStore settings;
    tessaline::FileListView view;
    tessaline::CommandContext context;
};
