// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/services/qt_file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

namespace tessaline {

namespace {

// Qt's own dialog opens at a small size with the names cut short, which
// hides most of a long album or track name. Columns of the details view:
// name, size, type, date.
class ColumnFitter : public QObject
{
public:
    explicit ColumnFitter(QTreeView *tree) : QObject(tree), m_tree(tree) {}

    // The other columns as wide as their usual texts, the name the rest of the
    // view (room kept for a vertical scroll bar, so that one appearing with a
    // full folder does not push the columns out sideways). The dialog brings
    // back the widths of its last use, made for another size of window: the
    // name is fitted again whenever the view changes size.
    void fit()
    {
        QHeaderView *header = m_tree->header();
        if (header->count() < 4)
            return;
        const QFontMetrics metrics(m_tree->font());
        const int margin = 2 * metrics.averageCharWidth();
        const QString sample[] = {
            QString(), QLocale::system().formattedDataSize(1023 * 1024 + 1000),
            QStringLiteral("FLAC audio"),
            QLocale::system().toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)),
                                       QLocale::ShortFormat)};
        int others = 0;
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const int wanted = column < 4 ? metrics.horizontalAdvance(sample[column]) + margin : 0;
            if (wanted > header->sectionSize(column))
                header->resizeSection(column, wanted);
            others += header->sectionSize(column);
        }
        const QScrollBar *bar = m_tree->verticalScrollBar();
        const int reserve =
            bar->isVisible() ? 0 : m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int room =
            qMax(m_tree->viewport()->width() - others - reserve, 20 * metrics.averageCharWidth());
        if (room != header->sectionSize(0))
            header->resizeSection(0, room);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_tree->viewport())
            fit();
        return false;
    }

private:
    QTreeView *m_tree;
};

// Room for the names: most of the screen the dialog opens on, up to a size
// past which a wider dialog shows nothing more.
void giveRoom(QFileDialog &dialog, QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : dialog.screen();
    if (screen) {
        const QSize available = screen->availableGeometry().size();
        const QSize wanted(qMin(960, available.width() * 9 / 10),
                           qMin(620, available.height() * 9 / 10));
        dialog.resize(wanted.expandedTo(dialog.minimumSizeHint()));
    }
    if (auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        tree->viewport()->installEventFilter(new ColumnFitter(tree));
}

// The folder itself when it exists, else the nearest one above it that does;
// the home folder when there is none.
QString existingFolderAt(const QString &folder)
{
    if (folder.isEmpty())
        return QDir::homePath();
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(path).isDir()) {
        const QString above = QFileInfo(path).path();
        if (above == path)
            return QDir::homePath();
        path = above;
    }
    return path;
}

} // namespace

QStringList QtFileDialogs::openFileNames(QWidget *parent, const QString &title,
                                         const QString &filter)
{
    return openFileNamesIn(parent, title, filter, m_lastPickFolder);
}

QStringList QtFileDialogs::openFileNamesIn(QWidget *parent, const QString &title,
                                           const QString &filter, const QString &startFolder)
{
    const QString start = startFolder.isEmpty() ? m_lastPickFolder : startFolder;
    QFileDialog dialog(parent, title, existingFolderAt(start), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_native);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    giveRoom(dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList picked = dialog.selectedFiles();
    if (!picked.isEmpty())
        m_lastPickFolder = QFileInfo(picked.first()).path();
    return picked;
}

QString QtFileDialogs::existingDirectory(QWidget *parent, const QString &prompt,
                                         const QString &startFolder)
{
    QFileDialog dialog(parent, prompt, existingFolderAt(startFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_native);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    giveRoom(dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    QString folder = chosen.value(0);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace tessaline
