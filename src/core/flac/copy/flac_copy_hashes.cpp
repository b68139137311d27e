// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_copy_hashes.h"

#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/decode/flac_md5_bytes.h"
#include "core/flac/decode/md5_pair.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace tessaline {

namespace {

// A run is decoded at once: half a megabyte of audio (3 s of CD audio), or a
// megabyte of frames, so that the threads hand runs to each other rarely (each
// hand-over wakes threads up) and the window stays small.
constexpr std::size_t RunAudioBytes = std::size_t(1) << 19;
constexpr std::size_t RunBytes = std::size_t(1) << 20;
// Runs held at most, decoded or not: about a dozen megabytes of CD audio.
constexpr std::size_t MaxRuns = 8;
// The decoder threads' nice value (the rest of the program's is 0).
constexpr int DecoderNiceness = 10;

QByteArray bytesOf(const Md5Pair::Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()));
}

} // namespace

struct FlacCopyHashes::Run
{
    std::vector<uint8_t> frames; // as stored in the input
    std::vector<uint32_t> frameSizes;
    std::vector<uint32_t> frameSamples;
    quint64 first = 0;
    quint64 samples = 0;
    std::vector<uint8_t> audio; // decoded: interleaved, little-endian, whole bytes
    bool decoded = false;
    bool ok = false;
    quint64 good = 0; // failed: the samples of the whole frames before the one that failed
    Failure failure;
};

FlacCopyHashes::FlacCopyHashes(const FlacStreamInfoBytes &streamInfo, unsigned channels,
                               unsigned bitsPerSample, const PiecePlan &plan, int workers,
                               bool hashInput)
    : m_streamInfo(streamInfo), m_channels(channels), m_bitsPerSample(bitsPerSample),
      m_width((bitsPerSample + 7) / 8), m_plan(plan), m_hashInput(hashInput)
{
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_threads.emplace_back([this] { decodeRuns(); });
    m_threads.emplace_back([this] { hashAudio(); });
}

FlacCopyHashes::~FlacCopyHashes()
{
    abort();
    for (std::thread &thread : m_threads)
        thread.join();
}

bool FlacCopyHashes::add(const uint8_t *bytes, std::size_t size, unsigned samples)
{
    if (!m_filling) {
        m_filling = std::make_unique<Run>();
        m_filling->first = m_added;
        m_filling->frames = spareBuffer();
        m_filling->frames.clear();
    }
    m_filling->frames.insert(m_filling->frames.end(), bytes, bytes + size);
    m_filling->frameSizes.push_back(uint32_t(size));
    m_filling->frameSamples.push_back(samples);
    m_filling->samples += samples;
    m_added += samples;
    if (m_filling->samples * m_channels * m_width >= RunAudioBytes ||
        m_filling->frames.size() >= RunBytes)
        queue(std::move(m_filling));
    std::lock_guard lock(m_mutex);
    return !m_failed && !m_aborted;
}

std::vector<uint8_t> FlacCopyHashes::spareBuffer()
{
    std::lock_guard lock(m_mutex);
    if (m_spareBuffers.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(m_spareBuffers.back());
    m_spareBuffers.pop_back();
    return buffer;
}

void FlacCopyHashes::queue(std::unique_ptr<Run> run)
{
    std::unique_lock lock(m_mutex);
    m_spaceFreed.wait(lock, [this] { return m_runs.size() < MaxRuns || m_failed || m_aborted; });
    if (m_failed || m_aborted)
        return;
    m_runs.push_back(std::move(run));
    m_runQueued.notify_one();
}

void FlacCopyHashes::finish()
{
    if (m_filling)
        queue(std::move(m_filling));
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_runQueued.notify_all();
    m_runDecoded.notify_all();
}

void FlacCopyHashes::abort()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    wakeAll();
}

void FlacCopyHashes::decodeRuns()
{
    // The decoders give way to the hasher: its pass in the input's order is
    // the one stage that cannot be shared out, and the cut ends no sooner
    // than it does, so it must not wait for a core (bench/README.md).
    setpriority(PRIO_PROCESS, id_t(gettid()), DecoderNiceness);
    FlacRunDecoder decoder(m_streamInfo);
    FlacFrameDecoder fast(m_channels, m_bitsPerSample);
    while (Run *run = runToDecode()) {
        std::vector<uint8_t> audio = spareBuffer();
        const Failure failure = decodeRun(*run, fast, decoder, audio);
        if (failure)
            run->good = goodFrames(decoder, *run, audio.data());
        std::lock_guard lock(m_mutex);
        run->ok = !failure;
        run->failure = failure;
        run->audio = std::move(audio);
        m_spareBuffers.push_back(std::move(run->frames));
        run->decoded = true;
        m_runDecoded.notify_one(); // the hasher
        if (!run->ok)
            return;
    }
}

FlacCopyHashes::Run *FlacCopyHashes::runToDecode()
{
    std::unique_lock lock(m_mutex);
    m_runQueued.wait(lock, [this] {
        return m_aborted || m_failed || m_nextToDecode < m_firstRun + m_runs.size() || m_finished;
    });
    if (m_aborted || m_failed || m_nextToDecode >= m_firstRun + m_runs.size())
        return nullptr;
    return m_runs[m_nextToDecode++ - m_firstRun].get();
}

// The run's audio as MD5 bytes, decoded the fast way, else by libFLAC.
Failure FlacCopyHashes::decodeRun(const Run &run, FlacFrameDecoder &fast, FlacRunDecoder &decoder,
                                  std::vector<uint8_t> &audio) const
{
    // Sized, not cleared: a fresh size would be filled with zeros first.
    audio.resize(std::size_t(run.samples) * m_channels * m_width);
    if (fast.decodeFrames(run.frames.data(), run.frameSizes.data(), run.frameSizes.size(),
                          audio.data(), audio.size()))
        return Failure();
    // libFLAC decides what is wrong with a run the fast way does not take.
    const unsigned channels = m_channels, width = m_width;
    quint64 decoded = 0;
    const Failure failure =
        decoder.decode(run.frames.data(), run.frames.size(),
                       [&](const FLAC__int32 *const planes[], unsigned samples) {
                           if ((decoded + samples) * channels * width <= audio.size())
                               writeMd5Bytes(planes, channels, samples, width,
                                             audio.data() + decoded * channels * width);
                           decoded += samples;
                           return true;
                       });
    if (failure || decoded == run.samples)
        return failure;
    return Failure(FailureKind::Damaged,
                   QStringLiteral("a frame decodes to fewer or more samples than it holds"));
}

// A run that failed, decoded again a frame at a time up to the frame that
// fails (into `audio`): the pieces that end before it are whole, and the
// failure is told at that frame, not at the run's start. A frame counts only
// when libFLAC makes exactly its bytes one frame of its samples, as the piece
// copies them.
quint64 FlacCopyHashes::goodFrames(FlacRunDecoder &decoder, const Run &run, uint8_t *audio) const
{
    const unsigned channels = m_channels, width = m_width;
    const std::size_t sampleBytes = std::size_t(channels) * width;
    quint64 good = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < run.frameSizes.size(); ++i) {
        const unsigned samples = run.frameSamples[i];
        unsigned decoded = 0, frames = 0;
        const Failure failure = decoder.decode(
            run.frames.data() + at, run.frameSizes[i],
            [&](const FLAC__int32 *const planes[], unsigned count) {
                if (++frames > 1 || count != samples)
                    return false;
                writeMd5Bytes(planes, channels, count, width, audio + good * sampleBytes);
                decoded = count;
                return true;
            });
        if (failure || decoded != samples)
            break;
        good += samples;
        at += run.frameSizes[i];
    }
    // Every frame good alone, the run not: the fault lies between them, and
    // the run is told as a whole.
    return good == run.samples ? 0 : good;
}

FlacCopyHashes::Run *FlacCopyHashes::decodedRun(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    m_runDecoded.wait(lock, [&] {
        return m_aborted || m_failed ||
               (index < m_firstRun + m_runs.size() && m_runs[index - m_firstRun]->decoded) ||
               (m_finished && index >= m_firstRun + m_runs.size());
    });
    if (m_aborted || m_failed || index >= m_firstRun + m_runs.size())
        return nullptr;
    return m_runs[index - m_firstRun].get();
}

void FlacCopyHashes::failWith(const Run &run)
{
    m_failed = true;
    m_failure = run.failure;
    m_failedAt = run.first + run.good;
    wakeAll();
}

void FlacCopyHashes::wakeAll()
{
    m_spaceFreed.notify_all();
    m_runQueued.notify_all();
    m_runDecoded.notify_all();
    m_digestsChanged.notify_all();
}

void FlacCopyHashes::consumed()
{
    std::lock_guard lock(m_mutex);
    m_spareBuffers.push_back(std::move(m_runs.front()->audio));
    m_runs.pop_front();
    ++m_firstRun;
    m_spaceFreed.notify_one(); // the reader
}

void FlacCopyHashes::hashAudio()
{
    Md5Pair md5(m_hashInput);
    const std::size_t sampleBytes = std::size_t(m_channels) * m_width;
    qint64 piece = -1;
    std::size_t index = 0;
    while (Run *run = decodedRun(index)) {
        quint64 at = run->first;
        const quint64 end = run->first + (run->ok ? run->samples : run->good);
        while (at < end) {
            if (piece < 0)
                piece = m_plan.pieceAt(at);
            const quint64 pieceEnd = m_plan.pieceEnd(piece);
            const quint64 count = std::min(end, pieceEnd) - at;
            md5.addData(run->audio.data() + (at - run->first) * sampleBytes,
                        std::size_t(count * sampleBytes));
            at += count;
            if (at == pieceEnd) {
                const QByteArray digest = bytesOf(md5.takePart());
                std::lock_guard lock(m_mutex);
                m_digests[piece] = digest;
                piece = -1;
                m_digestsChanged.notify_all();
            }
        }
        if (!run->ok) {
            std::lock_guard lock(m_mutex);
            failWith(*run);
            break;
        }
        consumed();
        ++index;
    }
    std::lock_guard lock(m_mutex);
    if (m_finished && !m_failed && !m_aborted) {
        // The last piece ends with the audio.
        if (piece >= 0)
            m_digests[piece] = bytesOf(md5.takePart());
        if (md5.hasWhole())
            m_inputDigest = bytesOf(md5.whole());
    }
    m_hashed = true;
    m_digestsChanged.notify_all();
}

FlacCopyHashes::Digest FlacCopyHashes::piece(qint64 piece, bool wait, QByteArray *md5)
{
    std::unique_lock lock(m_mutex);
    const auto known = [&] { return m_digests.count(piece) > 0 || m_hashed; };
    if (wait)
        m_digestsChanged.wait(lock, known);
    const auto found = m_digests.find(piece);
    if (found != m_digests.end()) {
        *md5 = found->second;
        return Digest::Ready;
    }
    return m_hashed ? Digest::Failed : Digest::Pending;
}

QByteArray FlacCopyHashes::input()
{
    std::unique_lock lock(m_mutex);
    m_digestsChanged.wait(lock, [this] { return m_hashed; });
    return m_inputDigest;
}

Failure FlacCopyHashes::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

quint64 FlacCopyHashes::failedAt() const
{
    std::lock_guard lock(m_mutex);
    return m_failedAt;
}

} // namespace tessaline
