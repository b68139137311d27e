// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/scan_runner.h"

#include "core/list/scan_control.h"
#include "core/services/message_sink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace tessaline {

namespace {

// Rows are handed on at most this often: often enough for the list to grow
// while the user watches, seldom enough that inserting them costs little.
constexpr int BatchIntervalMs = 50;

} // namespace

// One scan under way, shared by its worker and this thread.
class ScanRunner::Running : public ScanControl, public std::enable_shared_from_this<Running>
{
public:
    Running(ScanRunner *runner, int batchInterval, MessageSink &messages, const AddRows &addRows)
        : m_runner(runner), m_batchInterval(batchInterval), m_messages(&messages),
          m_addRows(addRows)
    {
        m_sinceHandOff.start();
    }

    // Worker side.
    void rowsFound(QStringList &rows) override;
    void show(const std::function<void(MessageSink &)> &message);

    // This thread's side.
    void stop();
    void deliverRows();
    void finish()
    {
        deliverRows();
        m_addRows = nullptr;
        m_messages = nullptr;
    }

    QFuture<QStringList> future;
    std::exception_ptr failure;

private:
    void showHere(const std::function<void(MessageSink &)> &message, quint64 ticket);

    ScanRunner *m_runner; // outlives the worker: it waits for it
    const int m_batchInterval;
    MessageSink *m_messages;
    AddRows m_addRows;
    QElapsedTimer m_sinceHandOff; // the worker's

    QMutex m_mutex;
    QWaitCondition m_answered;
    QList<QStringList> m_batches; // found, not yet delivered
    bool m_deliveryPosted = false;
    bool m_delivering = false; // this thread's
    quint64 m_asked = 0;
    quint64 m_answeredUpTo = 0;
};

void ScanRunner::Running::rowsFound(QStringList &rows)
{
    if (rows.isEmpty() || m_sinceHandOff.elapsed() < m_batchInterval)
        return;
    m_sinceHandOff.restart();
    QMutexLocker lock(&m_mutex);
    m_batches.append(std::move(rows));
    rows.clear();
    if (std::exchange(m_deliveryPosted, true))
        return;
    lock.unlock();
    QMetaObject::invokeMethod(
        m_runner, [self = shared_from_this()] { self->deliverRows(); }, Qt::QueuedConnection);
}

void ScanRunner::Running::deliverRows()
{
    // Adding rows may start a second scan that handles events until it ends;
    // this scan's later batches wait for the call further out, so that they
    // keep their order.
    if (m_delivering)
        return;
    m_delivering = true;
    for (;;) {
        QStringList batch;
        {
            QMutexLocker lock(&m_mutex);
            if (m_batches.isEmpty() || stopRequested() || !m_addRows) {
                m_batches.clear();
                m_deliveryPosted = false;
                break;
            }
            batch = m_batches.takeFirst();
        }
        m_addRows(batch);
    }
    m_delivering = false;
}

void ScanRunner::Running::show(const std::function<void(MessageSink &)> &message)
{
    QMutexLocker lock(&m_mutex);
    if (stopRequested())
        return;
    const quint64 ticket = ++m_asked;
    lock.unlock();
    QMetaObject::invokeMethod(
        m_runner, [self = shared_from_this(), message, ticket] { self->showHere(message, ticket); },
        Qt::QueuedConnection);
    lock.relock();
    // A stop does not wait for an answer: the window that would show the
    // message is going.
    while (m_answeredUpTo < ticket && !stopRequested())
        m_answered.wait(&m_mutex);
}

void ScanRunner::Running::showHere(const std::function<void(MessageSink &)> &message,
                                   quint64 ticket)
{
    // The rows found before the message are in the list behind it.
    deliverRows();
    if (!stopRequested() && m_messages)
        message(*m_messages);
    QMutexLocker lock(&m_mutex);
    m_answeredUpTo = ticket;
    m_answered.wakeAll();
}

void ScanRunner::Running::stop()
{
    requestStop();
    // Under the lock, so that a worker between its test and its wait hears it.
    QMutexLocker lock(&m_mutex);
    m_answered.wakeAll();
}

namespace {

// The scan's message sink on the worker: each message goes to this thread's
// sink, and the scan waits for it to be answered.
class ForwardedMessages : public MessageSink
{
public:
    explicit ForwardedMessages(std::function<void(const std::function<void(MessageSink &)> &)> show)
        : m_show(std::move(show))
    {}
    void information(const QString &text) override
    {
        m_show([text](MessageSink &messages) { messages.information(text); });
    }
    void errorReport(const QString &text) override
    {
        m_show([text](MessageSink &messages) { messages.errorReport(text); });
    }

private:
    std::function<void(const std::function<void(MessageSink &)> &)> m_show;
};

} // namespace

ScanRunner::ScanRunner(QObject *parent) : QObject(parent), m_batchInterval(BatchIntervalMs) {}

ScanRunner::~ScanRunner()
{
    stopAll();
    for (const auto &running : std::as_const(m_scans))
        running->future.waitForFinished();
}

void ScanRunner::stopAll()
{
    for (const auto &running : std::as_const(m_scans))
        running->stop();
}

std::optional<QStringList> ScanRunner::run(const Scan &scan, MessageSink &messages,
                                           const AddRows &addRows)
{
    const auto running = std::make_shared<Running>(this, m_batchInterval, messages, addRows);
    m_scans.append(running);
    running->future = QtConcurrent::run([running, scan] {
        ForwardedMessages forwarded([&running](const std::function<void(MessageSink &)> &message) {
            running->show(message);
        });
        try {
            return scan(forwarded, *running);
        } catch (...) {
            running->failure = std::current_exception();
            return QStringList();
        }
    });

    // The window goes on handling its events, the scan's rows and messages
    // among them, until the worker has ended.
    QFutureWatcher<QStringList> watcher;
    QEventLoop waiting;
    connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    const QPointer<ScanRunner> self(this);
    watcher.setFuture(running->future);
    if (!watcher.isFinished())
        waiting.exec();
    // Left early only when the program is quitting: nobody would answer a
    // message any more.
    if (!running->future.isFinished()) {
        running->stop();
        running->future.waitForFinished();
    }

    running->finish();
    if (self)
        m_scans.removeOne(running);
    if (running->failure)
        std::rethrow_exception(running->failure);
    if (running->stopRequested())
        return std::nullopt;
    return running->future.result();
}

} // namespace tessaline
