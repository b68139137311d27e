// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class MessageSink;
class ScanControl;

// Runs folder scans on a worker thread while this thread's event loop goes on,
// so that the window repaints and takes commands during a long scan. The rows
// found reach this thread in batches, in the scan's order. The scan's messages
// are shown on this thread, the scan waiting for each answer as it would if
// it ran here.
class ScanRunner : public QObject
{
    Q_OBJECT
public:
    // The scan, run on the worker: it shows its messages through `messages`
    // and hands on rows and hears of a stop through `control`; it returns the
    // rows it has not handed on.
    using Scan = std::function<QStringList(MessageSink &messages, ScanControl &control)>;
    // Takes a batch of rows on this thread.
    using AddRows = std::function<void(const QStringList &rows)>;

    explicit ScanRunner(QObject *parent = nullptr);
    // Stops the scans still running and waits for their threads.
    ~ScanRunner() override;

    // Runs `scan` and handles this thread's events until it has ended:
    // batches of rows go to `addRows` as they are found, and the rest is
    // returned; nothing when the scan was stopped. A failure that escapes the
    // scan is thrown here.
    std::optional<QStringList> run(const Scan &scan, MessageSink &messages, const AddRows &addRows);

    // How long found rows wait before they are handed on to this thread,
    // 50 ms unless set; 0 hands on the rows of every folder at once.
    void setBatchInterval(int ms) { m_batchInterval = ms; }

    // A scan is under way (a second one may start inside the first's wait).
    bool isScanning() const { return !m_scans.isEmpty(); }
    // Tells every scan under way to stop; their run() returns soon after,
    // without waiting for messages that were not answered yet.
    void stopAll();

private:
    class Running;
    QList<std::shared_ptr<Running>> m_scans;
    int m_batchInterval;
};

} // namespace tessaline
