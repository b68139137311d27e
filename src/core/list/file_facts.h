// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <deque>
#include <thread>

namespace tessaline {

// What the list shows of a file beside its path: its length as its header
// says (STREAMINFO; MediaInfo for other audio) until a plan has counted the
// samples its frames hold, and the tracks of its cue sheet.
struct FileFacts
{
    qint64 size = -1; // -1: the file could not be read
    QDateTime changed;
    bool flac = false;
    quint64 samples = 0; // FLAC: per channel; 0 when the header does not say
    unsigned rate = 0;
    double seconds = 0;   // other audio: MediaInfo's duration (0: unknown)
    bool counted = false; // the samples were counted from the frames
    int cueTracks = 0;    // the audio tracks of its cue sheet (0: none, or unusable)

    bool known() const { return size >= 0; }
    double lengthSeconds() const { return flac ? (rate ? double(samples) / rate : 0) : seconds; }
};

// The facts of one file, read now: its size and time of change, its header,
// and its cue sheet read in `cueCharset` (empty: found from its bytes).
FileFacts readFileFacts(const QString &path, const QString &cueCharset = QString());

// Reads files' facts on a thread of its own, in the order asked, and keeps
// them by path; a file whose size or time of change moved is read again
// when next asked. Results come back in batches (factsReady on the thread
// that owns the reader), so that a thousand rows cost a few repaints.
class FileFactsReader : public QObject
{
    Q_OBJECT
public:
    explicit FileFactsReader(QObject *parent = nullptr);
    ~FileFactsReader() override;

    // Queues `paths` (a path already queued is not queued again).
    void request(const QStringList &paths);
    // The facts known of `path` (an unknown file: known() false).
    FileFacts facts(const QString &path) const;
    // The samples a plan counted in the file's frames, in place of its
    // header's claim; kept while the file stays as it was.
    void noteCounted(const QString &path, quint64 samples, unsigned rate);
    // True when it changed: the files are read again when next asked.
    bool setCueCharset(const QString &charset);
    // Forgets every file (the list was cleared); queued reads are dropped.
    void clear();
    // Blocks until every queued path has been read and handed on (tests).
    void waitUntilIdle();

Q_SIGNALS:
    void factsReady(const QStringList &paths);

private:
    void work();
    void hand(QStringList &done);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_idle;
    std::deque<QString> m_queue;
    QHash<QString, FileFacts> m_facts;
    QHash<QString, bool> m_queued;
    QString m_charset;
    int m_reading = 0;
    int m_unhanded = 0; // read, not yet handed on
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tessaline
