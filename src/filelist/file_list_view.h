#pragma once

#include <QTreeView>

namespace tessaline {

class FileList;
struct CommandContext;

// ListView1: the details view of the input list with its single column.
class FileListView : public QTreeView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

    FileList *fileList() const { return m_list; }
    // The window's context: its busy pointer, messages and services.
    void setCommandContext(CommandContext *context) { m_context = context; }
    // The start-up set-up of the single column "FLAC File(s)".
    void setUpColumn();

private:
    FileList *m_list;
    CommandContext *m_context = nullptr;
};

} // namespace tessaline
