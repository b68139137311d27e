#pragma once

#include "engine/busy_pointer.h"
#include "engine/error_report.h"
#include "filelist/file_list.h"
#include "filelist/file_list_view.h"
#include "shell/command_context.h"
#include "shell/platform_services.h"
#include "shell/settings_store.h"

#include <QList>
#include <QStringList>

// Stand-ins for the modal boxes and dialogs a test cannot answer; the rest of a
// command's context is real.
class RecordingMessages : public tessaline::MessageBoxes
{
public:
    void information(const QString &text) override { infos.append(text); }
    void errorReport(const QString &text) override { reports.append(text); }
    bool question(const QString &text) override
    {
        infos.append(text);
        return true;
    }
    QStringList infos;
    QStringList reports;
};

class ScriptedDialogs : public tessaline::FileDialogs
{
public:
    QStringList openFileNames(QWidget *, const QString &title, const QString &filter) override
    {
        titles.append(title);
        filters.append(filter);
        if (!failure.isEmpty())
            throw tessaline::StepError(failure);
        return files;
    }
    QString existingDirectory(QWidget *, const QString &prompt, const QString &start) override
    {
        prompts.append(prompt);
        starts.append(start);
        return folder;
    }
    QStringList files; // answer of the file dialog; empty = cancel
    QString folder;    // answer of the folder chooser; "" = cancel
    QString failure;   // when set, the file dialog fails with this text
    QStringList titles, filters, prompts, starts;
};

class FakeBusyPointer : public tessaline::BusyPointer
{
public:
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override
    {
        busy = value;
        history.append(value);
    }
    bool busy = false;
    QList<bool> history;
};

// A command context around a real list view and the real settings file.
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

    RecordingMessages messages;
    ScriptedDialogs dialogs;
    FakeBusyPointer busy;
    tessaline::SettingsStore settings;
    tessaline::FileListView view;
    tessaline::CommandContext context;
};
