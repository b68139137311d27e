#include "core/list/drop_rows.h"

#include "core/list/folder_scan.h"
#include "core/services/message_sink.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace tessaline {

bool HasLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) {
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    });
}

QStringList DroppedRows(const QList<QUrl> &urls, MessageSink &messages, ScanPacer *pacer)
{
    QStringList rows;
    ScanOmissions omissions;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString item = url.toLocalFile();
        struct stat status;
        if (item.isEmpty() || stat(QFile::encodeName(item).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            rows += ScanFolderTree(item, QStringLiteral("*.*"), messages, pacer, &omissions);
        else
            rows.append(item);
    }
    // One message for the whole drop, as the add command gives for its folder.
    if (!omissions.isEmpty())
        messages.information(OmissionsMessage(omissions));
    return rows;
}

} // namespace tessaline
