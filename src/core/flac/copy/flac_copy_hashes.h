// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"
#include "core/flac/decode/flac_run_decoder.h"
#include "core/timing/piece_plan.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline {

class FlacFrameDecoder;

// The MD5 of each piece's audio and of the whole input's, for a cut that
// copies frames: the input's frames are handed over in order, gathered into
// runs that worker threads decode side by side, and one thread hashes the
// decoded audio in the input's order, cut by the plan into pieces and whole
// in the same pass. Holds a few runs at a time, whatever the pieces' length.
class FlacCopyHashes
{
public:
    FlacCopyHashes(const FlacStreamInfoBytes &streamInfo, unsigned channels, unsigned bitsPerSample,
                   const PiecePlan &plan, int workers, bool hashInput);
    ~FlacCopyHashes();
    FlacCopyHashes(const FlacCopyHashes &) = delete;
    FlacCopyHashes &operator=(const FlacCopyHashes &) = delete;

    // A whole frame of the input, the next in order; waits while the runs not
    // yet hashed fill the window. False once decoding has failed.
    bool add(const uint8_t *bytes, std::size_t size, unsigned samples);
    // No more frames: what has been handed over is hashed to the end.
    void finish();
    // Drops what is not hashed yet; the digests not ready fail.
    void abort();

    enum class Digest { Pending, Ready, Failed };
    // The MD5 of piece `piece`; with `wait`, waits until it is ready or failed.
    Digest piece(qint64 piece, bool wait, QByteArray *md5);
    // After finish(): waits for the end and gives the input's MD5 (empty
    // when it failed or was not asked for).
    QByteArray input();

    Failure failure() const;  // why decoding failed (None while it has not)
    quint64 failedAt() const; // the first sample of the frame that failed

private:
    struct Run;
    void decodeRuns();
    // The next run to decode; null once there is none (ended, failed or aborted).
    Run *runToDecode();
    Failure decodeRun(const Run &run, FlacFrameDecoder &fast, FlacRunDecoder &decoder,
                      std::vector<uint8_t> &audio) const;
    void hashAudio();
    void queue(std::unique_ptr<Run> run);
    // Waits for run `index` decoded; null when there is none (ended or failed).
    Run *decodedRun(std::size_t index);
    void consumed(); // the oldest run is hashed
    void wakeAll();  // on failure or abort: every waiter looks again
    void failWith(const Run &run);
    quint64 goodFrames(FlacRunDecoder &decoder, const Run &run, uint8_t *audio) const;
    std::vector<uint8_t> spareBuffer();

    const FlacStreamInfoBytes m_streamInfo;
    const unsigned m_channels;
    const unsigned m_bitsPerSample;
    const unsigned m_width; // bytes per sample
    const PiecePlan m_plan;
    const bool m_hashInput;

    mutable std::mutex m_mutex;
    // Each waits for its own news, so that a change wakes only who needs it
    // (every needless wake-up costs a switch of threads).
    std::condition_variable m_spaceFreed;     // the reader, for room in the window
    std::condition_variable m_runQueued;      // the decoders, for work
    std::condition_variable m_runDecoded;     // the hasher, for the next run
    std::condition_variable m_digestsChanged; // piece() and input()
    std::deque<std::unique_ptr<Run>> m_runs;  // not yet hashed
    std::size_t m_firstRun = 0;               // index of m_runs.front()
    std::size_t m_nextToDecode = 0;
    std::unique_ptr<Run> m_filling;
    quint64 m_added = 0; // samples handed over
    bool m_finished = false;
    bool m_aborted = false;
    bool m_failed = false;
    Failure m_failure;
    quint64 m_failedAt = 0;
    // Buffers of runs gone, used again: fresh ones would be faulted in anew.
    std::vector<std::vector<uint8_t>> m_spareBuffers;
    std::map<qint64, QByteArray> m_digests;
    bool m_hashed = false; // the hasher has ended
    QByteArray m_inputDigest;
    std::vector<std::thread> m_threads;
};

} // namespace tessaline
