#pragma once

#include <QList>
#include <QStringList>

class QMimeData;
class QUrl;

namespace tessaline {

class MessageSink;
class ScanPacer;

// True when the dragged data holds at least one local file or folder: the only
// drops the list takes.
bool HasLocalFiles(const QMimeData *data);

// The rows a drop adds, in the order dropped: a file as it was dropped, a
// folder as every file of its tree ("*.*", the folder scan's file rule). A
// dropped path that vanished or cannot be examined is passed over. What the
// folder scans left out is said in one message.
QStringList DroppedRows(const QList<QUrl> &urls, MessageSink &messages, ScanPacer *pacer = nullptr);

} // namespace tessaline
