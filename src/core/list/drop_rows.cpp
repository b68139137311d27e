// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/drop_rows.h"

#include "core/list/folder_scan.h"
#include "core/list/scan_control.h"
#include "core/services/message_sink.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace tessaline {

// True when at least one URL is a local file with a non-empty path. Null data gives false.
bool hasLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) {
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    });
}

// A folder is expanded into the files beneath it, and any other existing item is added as given.
// URLs that are not local, or whose item cannot be stat'ed, are skipped without a message. On a
// stop, the rows gathered so far are returned.
QStringList droppedRows(const QList<QUrl> &urls, MessageSink &messages, ScanControl *control)
{
    QStringList rows;
    ScanOmissions omissions;
    for (const QUrl &url : urls) {
        if (stopRequested(control))
            return rows;
        if (!url.isLocalFile())
            continue;
        const QString item = url.toLocalFile();
        struct stat status;
        // stat follows symbolic links, so a link to a folder is expanded like the folder itself.
        if (item.isEmpty() || stat(QFile::encodeName(item).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            appendFolderTree(item, QStringLiteral("*.*"), messages, rows, &omissions, control);
        else
            rows.append(item);
    }
    // One message for the whole drop, as the add command gives for its folder.
    if (!omissions.isEmpty() && !stopRequested(control))
        messages.information(omissionsMessage(omissions));
    return rows;
}

} // namespace tessaline
