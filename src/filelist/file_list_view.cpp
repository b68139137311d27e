/*
 * Shows the file list model it owns in a flat tree view with uniform rows.
 */
#include "filelist/file_list_view.h"

#include "filelist/file_list.h"

#include <QHeaderView>

namespace tessaline {

FileListView::FileListView(QWidget *parent) : QTreeView(parent), m_list(new FileList(this))
{
    setModel(m_list);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

// Integer division sets the column to 466 pixels.
void FileListView::setUpColumn() { header()->resizeSection(0, 7000 / 15); }

} // namespace tessaline
