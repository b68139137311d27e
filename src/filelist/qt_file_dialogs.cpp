/*
 * Opens Qt's file and folder dialogs, native ones or Qt's own widgets as chosen at construction,
 * and returns the chosen paths.
 */
#include "filelist/qt_file_dialogs.h"

#include <QFileDialog>

namespace tessaline {

QStringList QtFileDialogs::openFileNames(QWidget *parent, const QString &title,
                                         const QString &filter)
{
    QFileDialog::Options options;
    if (!m_native)
        options |= QFileDialog::DontUseNativeDialog;
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter, nullptr, options);
}

QString QtFileDialogs::existingDirectory(QWidget *parent, const QString &prompt,
                                         const QString &startFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!m_native)
        options |= QFileDialog::DontUseNativeDialog;
    QString folder = QFileDialog::getExistingDirectory(parent, prompt, startFolder, options);
    // Trailing slashes are trimmed but a lone "/" is kept: "/music//" becomes "/music", and a
    // cancelled dialog's empty string passes through unchanged.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace tessaline
