// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_facts.h"

#include "core/cue/cue_source.h"
#include "core/flac/format/flac_stream_info.h"
#include "core/tools/duration_probe.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

namespace tessaline {

namespace {

// The batch a reader hands on: enough rows to be worth a repaint, soon
// enough that the column fills as the user watches.
constexpr int BatchRows = 64;
// work() hands on a batch as soon as either limit is met, checked after each read: 64 rows, or 40
// ms since the last hand-off.
constexpr qint64 BatchMilliseconds = 40;

// Counts the tracks that are audio and have an index 1, and, when cue.file is 0 or more, whose
// index 1 lies in that file; no sheet or a failed one counts 0.
int audioTracks(const FoundCueSheet &cue)
{
    if (!cue.found || cue.failure)
        return 0;
    int tracks = 0;
    for (const CueTrack &track : cue.sheet.tracks) {
        const CueIndex *start = track.index(1);
        tracks += track.isAudio() && start && (cue.file < 0 || start->file == cue.file) ? 1 : 0;
    }
    return tracks;
}

// Facts never read (size -1) never match, so a first request always reads; setCueCharset clears
// `changed` so that the next request reads again.
bool sameStamp(const FileFacts &a, const QFileInfo &info)
{
    return a.known() && a.size == info.size() && a.changed == info.lastModified();
}

} // namespace

// A path that is not a readable file leaves size at -1, so known() is false. Only FLAC gets
// samples, rate and cue tracks; other audio gets probeDuration's seconds.
FileFacts readFileFacts(const QString &path, const QString &cueCharset)
{
    FileFacts facts;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return facts;
    facts.size = info.size();
    facts.changed = info.lastModified();
    const FlacStreamInfo stream = readFlacStreamInfo(path);
    facts.flac = stream.valid;
    if (stream.valid) {
        facts.samples = stream.totalSamples;
        facts.rate = stream.sampleRate;
        facts.cueTracks = audioTracks(findCueSheet(path, QString(), cueCharset));
    } else {
        facts.seconds = probeDuration(path);
    }
    return facts;
}

FileFactsReader::FileFactsReader(QObject *parent) : QObject(parent)
{
    m_thread = std::thread([this] { work(); });
}

// Emptying the queue makes work() return at its next check rather than read the rest; join() waits
// out a read already under way.
FileFactsReader::~FileFactsReader()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.wakeAll();
    m_thread.join();
}

// A path stays in m_queued until its read ends, so asking for it again while it waits or is being
// read adds nothing.
void FileFactsReader::request(const QStringList &paths)
{
    {
        QMutexLocker lock(&m_mutex);
        for (const QString &path : paths) {
            if (m_queued.contains(path))
                continue;
            m_queued.insert(path, true);
            m_queue.push_back(path);
        }
    }
    m_wake.wakeAll();
}

FileFacts FileFactsReader::facts(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return m_facts.value(path);
}

// Ignored unless the path was read as FLAC; factsReady is emitted at once, on the caller's thread,
// for that one path.
void FileFactsReader::noteCounted(const QString &path, quint64 samples, unsigned rate)
{
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_facts.find(path);
        if (found == m_facts.end() || !found->flac)
            return;
        found->samples = samples;
        found->rate = rate;
        found->counted = true;
    }
    Q_EMIT factsReady({path});
}

bool FileFactsReader::setCueCharset(const QString &charset)
{
    QMutexLocker lock(&m_mutex);
    if (charset == m_charset)
        return false;
    m_charset = charset;
    // The tracks are read again with the new set when next asked.
    for (FileFacts &facts : m_facts)
        facts.changed = QDateTime();
    return true;
}

void FileFactsReader::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_queued.clear();
    m_facts.clear();
}

void FileFactsReader::waitUntilIdle()
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.empty() || m_reading > 0 || m_unhanded > 0)
        m_idle.wait(&m_mutex);
}

// Runs with the mutex held except while reading a file or handing on a batch. With an empty queue
// it first hands on pending rows, then wakes m_idle, then returns on stop or sleeps until woken.
void FileFactsReader::work()
{
    QStringList done;
    QElapsedTimer since;
    since.start();
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_queue.empty()) {
            if (!done.isEmpty()) {
                lock.unlock();
                hand(done);
                lock.relock();
                continue;
            }
            m_idle.wakeAll();
            if (m_stop)
                return;
            m_wake.wait(&m_mutex);
            since.restart();
            continue;
        }
        if (m_stop)
            return;
        const QString path = m_queue.front();
        m_queue.pop_front();
        // Copied under the lock, since the read below runs unlocked while the other methods may
        // change them.
        const FileFacts known = m_facts.value(path);
        const QString charset = m_charset;
        ++m_reading;
        lock.unlock();
        // A file as it was when last read keeps its facts, a counted length too.
        const QFileInfo info(path);
        const bool fresh = sameStamp(known, info);
        const FileFacts facts = fresh ? known : readFileFacts(path, charset);
        lock.relock();
        --m_reading;
        // A path that clear() dropped during the read is no longer in m_queued, so its result is
        // thrown away.
        if (m_queued.remove(path) > 0) {
            m_facts.insert(path, facts);
            done << path;
            ++m_unhanded;
        }
        if (done.size() >= BatchRows || since.elapsed() >= BatchMilliseconds) {
            lock.unlock();
            hand(done);
            since.restart();
            lock.relock();
        }
    }
}

void FileFactsReader::hand(QStringList &done)
{
    // The lambda takes its own copy of the paths and is queued to the reader's thread, so
    // factsReady reaches the list there.
    QMetaObject::invokeMethod(
        this, [this, paths = done] { Q_EMIT factsReady(paths); }, Qt::QueuedConnection);
    done.clear();
    QMutexLocker lock(&m_mutex);
    m_unhanded = 0;
}

} // namespace tessaline
