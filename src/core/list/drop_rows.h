// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

class QMimeData;
class QUrl;

namespace tessaline {

class MessageSink;
class ScanControl;

// True when the dragged data holds at least one local file or folder: the only
// drops the list takes.
bool hasLocalFiles(const QMimeData *data);

// The rows a drop adds, in the order dropped: a file as it was dropped, a
// folder as every file of its tree ("*.*", the folder scan's file rule). A
// dropped path that vanished or cannot be examined is passed over. What the
// folder scans left out is said in one message. With a `control`, rows may be
// handed on through it on the way (the returned rows are the rest), and a stop
// ends the scan early without that message.
QStringList droppedRows(const QList<QUrl> &urls, MessageSink &messages,
                        ScanControl *control = nullptr);

} // namespace tessaline
