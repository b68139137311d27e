// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview/frame_levels.h"

#include "core/flac/copy/flac_frame_scanner.h"
#include "core/flac/decode/flac_file_pass.h"
#include "core/flac/decode/flac_frame_decoder.h"
#include "core/flac/decode/flac_run_decoder.h"
#include "core/flac/decode/level_counter.h"
#include "core/flac/format/flac_frame.h"
#include "core/flac/format/flac_input_file.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tessaline {

namespace {

// Frames decoded at once: a quarter of a megabyte (about 2 s of CD audio),
// few enough calls, and the decoded audio stays in the cache for counting.
constexpr std::size_t RunFrameBytes = std::size_t(1) << 18;
// How far past the middle of the audio the second stretch's first frame is
// looked for: far longer than any frame of the stream's format.
constexpr std::size_t JoinSearchBytes = std::size_t(1) << 20;

// What every stretch reads from.
struct Stream
{
    QByteArray path;
    FlacStreamInfo info;
    FlacStreamInfoBytes streamInfo{};
    unsigned minBlockSize = 0;
    unsigned maxBlockSize = 0;
    qint64 audioStart = 0;
    qint64 streamEnd = 0; // the file's size less an ID3v1 tag
    unsigned binSamples = 0;
};

// The samples [from, end) of the file, read from its frame at byte
// `offset`, whose first sample is `first`.
struct Stretch
{
    qint64 offset = 0;
    quint64 first = 0;
    quint64 from = 0;
    quint64 end = 0;
    // Where the next stretch starts: the frame found there must start at the
    // byte that one starts at (-1: not found).
    quint64 joinSample = 0;
    qint64 joinOffset = -1;

    LevelsTally tally;
    quint64 counted = 0;
    quint64 endSample = 0; // after the last frame read
    qint64 endOffset = 0;
    bool read = false; // to its end without a fault
};

class FileDescriptor
{
public:
    explicit FileDescriptor(const QByteArray &path)
        : fd(::open(path.constData(), O_RDONLY | O_CLOEXEC))
    {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    const int fd;
};

// Reads one stretch's frames, a run at a time, and counts their levels.
class StretchReader
{
public:
    StretchReader(const Stream &stream, Stretch &stretch, const std::atomic<bool> *stop,
                  std::atomic<bool> &givenUp, const std::function<void(quint64)> &decoded)
        : m_stream(stream), m_stretch(stretch), m_stop(stop), m_givenUp(givenUp),
          m_decoded(decoded), m_counter(stream.binSamples),
          m_fast(stream.info.channels, stream.info.bitsPerSample), m_libFlac(stream.streamInfo),
          m_lastFrame(stream.streamInfo)
    {
        m_counter.setFormat(stream.info.channels, stream.info.bitsPerSample);
    }

    void run()
    {
        m_stretch.read = readFrames();
        if (m_stretch.read)
            finish();
        else
            m_givenUp = true;
    }

private:
    bool halted() const
    {
        return m_givenUp.load(std::memory_order_relaxed) ||
               (m_stop && m_stop->load(std::memory_order_relaxed));
    }

    bool readFrames();
    bool decodesWhole(const uint8_t *frame, std::size_t size, unsigned samples);
    bool countRun();
    void finish();
    void closed(double energy, quint64 values, double peak);

    const Stream &m_stream;
    Stretch &m_stretch;
    const std::atomic<bool> *m_stop;
    std::atomic<bool> &m_givenUp;
    const std::function<void(quint64)> &m_decoded;
    LevelCounter m_counter;
    FlacFrameDecoder m_fast;
    FlacRunDecoder m_libFlac;
    FlacRunDecoder m_lastFrame; // the scanner's check of a last frame
    // The run of frames gathered, not yet counted.
    std::vector<uint8_t> m_frames;
    std::vector<uint32_t> m_sizes;
    quint64 m_runFirst = 0;
    quint64 m_runSamples = 0;
};

bool StretchReader::decodesWhole(const uint8_t *frame, std::size_t size, unsigned samples)
{
    unsigned decoded = 0;
    const Failure failure =
        m_lastFrame.decode(frame, size, [&decoded](const FLAC__int32 *const[], unsigned count) {
            decoded += count;
            return true;
        });
    return !failure && decoded == samples;
}

bool StretchReader::readFrames()
{
    const FileDescriptor file(m_stream.path);
    if (file.fd < 0 || ::lseek(file.fd, m_stretch.offset, SEEK_SET) != m_stretch.offset)
        return false;
    // The scanner takes the stream's end for where the audio announced ends.
    FlacStreamInfo fromHere = m_stream.info;
    fromHere.totalSamples -= m_stretch.first;
    FlacFrameScanner scanner(file.fd, m_stretch.offset, m_stream.streamEnd, fromHere,
                             m_stream.minBlockSize, m_stream.maxBlockSize,
                             [this](const uint8_t *frame, std::size_t size, unsigned samples) {
                                 return decodesWhole(frame, size, samples);
                             });
    if (m_stretch.first > 0)
        scanner.startInsideStream();
    quint64 at = m_stretch.first;
    qint64 byte = m_stretch.offset;
    m_runFirst = at;
    FlacFrameScanner::Frame frame;
    for (;;) {
        if (halted())
            return false;
        const FlacFrameScanner::Next next = scanner.next(&frame);
        if (next == FlacFrameScanner::Next::Failed)
            return false;
        if (at == m_stretch.joinSample && m_stretch.joinSample > 0)
            m_stretch.joinOffset = byte;
        if (next == FlacFrameScanner::Next::End || at >= m_stretch.end)
            break;
        m_frames.insert(m_frames.end(), frame.bytes, frame.bytes + frame.size);
        m_sizes.push_back(uint32_t(frame.size));
        m_runSamples += frame.samples;
        at += frame.samples;
        byte += qint64(frame.size);
        if (m_frames.size() >= RunFrameBytes && !countRun())
            return false;
    }
    m_stretch.endSample = at;
    m_stretch.endOffset = byte;
    return countRun();
}

// Counts the run's samples that lie in the stretch: decoded by the frame
// decoder, and from the first frame it leaves on by libFLAC, which decodes
// them or finds them damaged.
bool StretchReader::countRun()
{
    const quint64 runEnd = m_runFirst + m_runSamples;
    const quint64 from = std::max(m_runFirst, m_stretch.from);
    const quint64 to = std::min(runEnd, m_stretch.end);
    bool ok = true;
    if (!m_sizes.empty() && from < to) {
        const std::size_t skip = std::size_t(from - m_runFirst), count = std::size_t(to - from);
        std::size_t at = 0; // the run's samples decoded
        const auto sink = [&](const FLAC__int32 *const planes[], unsigned samples) {
            const std::size_t first = std::max(at, skip),
                              last = std::min(at + samples, skip + count);
            if (first < last)
                m_counter.addPlanes(planes, unsigned(first - at), unsigned(last - first),
                                    [this](double energy, quint64 values, double peak) {
                                        closed(energy, values, peak);
                                    });
            at += samples;
        };
        const std::size_t taken =
            m_fast.decodeFramesToPlanes(m_frames.data(), m_sizes.data(), m_sizes.size(), sink);
        if (taken < m_sizes.size()) {
            std::size_t offset = 0;
            for (std::size_t i = 0; i < taken; ++i)
                offset += m_sizes[i];
            ok = !m_libFlac.decode(m_frames.data() + offset, m_frames.size() - offset,
                                   [&](const FLAC__int32 *const planes[], unsigned samples) {
                                       sink(planes, samples);
                                       return true;
                                   });
        }
        ok = ok && at == m_runSamples;
    }
    if (ok && from < to) {
        m_stretch.counted += to - from;
        if (m_decoded)
            m_decoded(to - from);
    }
    m_frames.clear();
    m_sizes.clear();
    m_runFirst = runEnd;
    m_runSamples = 0;
    return ok;
}

// The last bin begun, and the last peak.
void StretchReader::finish()
{
    m_counter.finish(
        [this](double energy, quint64 values, double peak) { closed(energy, values, peak); });
    m_stretch.tally.finish();
}

void StretchReader::closed(double energy, quint64 values, double peak)
{
    m_stretch.tally.add(energy, values, peak);
}

// The tags and where the first frame starts, as libFLAC reads the metadata.
struct Head
{
    bool ok = false;
    bool damaged = false;
    qint64 audioStart = 0;
    std::shared_ptr<const FLAC__StreamMetadata> tags;
};

FLAC__StreamDecoderWriteStatus noAudio(const FLAC__StreamDecoder *, const FLAC__Frame *,
                                       const FLAC__int32 *const[], void *)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void keepTags(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *block, void *data)
{
    auto *head = static_cast<Head *>(data);
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !head->tags)
        head->tags.reset(FLAC__metadata_object_clone(block), FLAC__metadata_object_delete);
}

void headError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data)
{
    static_cast<Head *>(data)->damaged = true;
}

Head readHead(const QByteArray &path)
{
    Head head;
    FlacFilePass pass;
    FLAC__uint64 position = 0;
    head.ok =
        pass.open(path, {noAudio, keepTags, headError, &head}, true) == FlacFilePass::Open::Ready &&
        pass.readMetadata() && pass.position(&position) && !head.damaged;
    head.audioStart = qint64(position);
    pass.close();
    return head;
}

bool readStream(const QString &path, const FlacHeader &header, const Head &head, Stream *stream)
{
    stream->path = QFile::encodeName(path);
    stream->info = header.info;
    stream->audioStart = head.audioStart;
    // The stream ends before an ID3v1 tag, as for the cut.
    const FlacInputFile input = openFlacInput(path, header);
    const bool read =
        !input.failure && ::pread(input.fd, stream->streamInfo.data(), stream->streamInfo.size(),
                                  header.streamInfoOffset) == ssize_t(stream->streamInfo.size());
    if (input.fd >= 0)
        ::close(input.fd);
    stream->streamEnd = input.logicalEnd;
    stream->minBlockSize = (unsigned(stream->streamInfo[0]) << 8) | stream->streamInfo[1];
    stream->maxBlockSize = (unsigned(stream->streamInfo[2]) << 8) | stream->streamInfo[3];
    return read && stream->audioStart > 0 && stream->audioStart < stream->streamEnd;
}

// The first frame header of the stream at or after `byte`: where it lies and
// its first sample as libFLAC numbers it. Only a candidate: the stretch before
// must find a frame there too.
bool findFrameAfter(const Stream &stream, qint64 byte, qint64 *offset, quint64 *first)
{
    const FileDescriptor file(stream.path);
    std::vector<uint8_t> bytes(JoinSearchBytes);
    const ssize_t got = file.fd < 0 ? -1 : ::pread(file.fd, bytes.data(), bytes.size(), byte);
    if (got <= 0)
        return false;
    const std::size_t size = std::size_t(got);
    const FlacStreamInfo &info = stream.info;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        FlacFrameInfo frame;
        if (bytes[i] != 0xFF || (bytes[i + 1] & 0xFE) != 0xF8 ||
            !readFlacFrameHeader(bytes.data() + i, size - i, &frame) ||
            frame.channels != info.channels ||
            (frame.bitsPerSample != 0 && frame.bitsPerSample != info.bitsPerSample) ||
            (frame.sampleRate != 0 && frame.sampleRate != info.sampleRate))
            continue;
        *offset = byte + qint64(i);
        *first = frame.sampleNumbered || stream.minBlockSize != stream.maxBlockSize
                     ? frame.number
                     : quint64(stream.minBlockSize) * frame.number;
        return true;
    }
    return false;
}

// Splits the audio near its middle byte, at a frame: the second stretch
// counts from the first peak's edge in that frame on.
bool planStretches(const Stream &stream, unsigned stretches, std::vector<Stretch> *plan)
{
    const quint64 total = stream.info.totalSamples;
    plan->resize(1);
    Stretch &whole = plan->front();
    whole.offset = stream.audioStart;
    whole.end = total;
    if (stretches < 2)
        return true;
    qint64 offset = 0;
    quint64 first = 0;
    if (!findFrameAfter(stream, stream.audioStart + (stream.streamEnd - stream.audioStart) / 2,
                        &offset, &first))
        return false;
    const quint64 grain = quint64(stream.binSamples) * FileLevels::PeakBins;
    const quint64 from = (first + grain - 1) / grain * grain;
    if (first == 0 || from >= total)
        return false;
    plan->resize(2);
    Stretch &before = (*plan)[0], &after = (*plan)[1];
    before.end = from;
    before.joinSample = first;
    after.offset = offset;
    after.first = first;
    after.from = from;
    after.end = total;
    return true;
}

// Every stretch read whole, each joined to the next at the frame it started
// from, and the last ending with the stream on the samples announced.
bool stretchesJoin(const Stream &stream, const std::vector<Stretch> &plan)
{
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Stretch &stretch = plan[i];
        if (!stretch.read || stretch.counted != stretch.end - stretch.from ||
            stretch.endSample < stretch.end)
            return false;
        if (i + 1 < plan.size() && stretch.joinOffset != plan[i + 1].offset)
            return false;
    }
    const Stretch &last = plan.back();
    return last.endSample == stream.info.totalSamples && last.endOffset == stream.streamEnd;
}

} // namespace

FrameLevelsEnd computeFrameLevels(const QString &path, const FlacHeader &header, unsigned stretches,
                                  const std::atomic<bool> *stop,
                                  const std::function<void(quint64)> &decoded, FileLevels *levels)
{
    const FlacStreamInfo &info = header.info;
    if (!info.valid || info.totalSamples == 0 || levels->binSamples == 0 ||
        !FlacFrameDecoder(info.channels, info.bitsPerSample).supported())
        return FrameLevelsEnd::Left;
    Stream stream;
    stream.binSamples = levels->binSamples;
    const Head head = readHead(QFile::encodeName(path));
    std::vector<Stretch> plan;
    if (!head.ok || !readStream(path, header, head, &stream))
        return FrameLevelsEnd::Left;
    // No frame found near the middle (frames longer than the search): one stretch.
    if (!planStretches(stream, stretches, &plan))
        planStretches(stream, 1, &plan);
    // Room for the levels at once (the first stretch's for the whole file, so
    // that the others join it in place).
    for (Stretch &stretch : plan) {
        const quint64 samples =
            &stretch == &plan.front() ? stream.info.totalSamples : stretch.end - stretch.from;
        const quint64 bins =
            std::min<quint64>(samples / stream.binSamples + 1, BinLevels::ReserveLimit);
        stretch.tally.energies.reserve(std::size_t(bins));
        stretch.tally.peaks.reserve(std::size_t(bins / FileLevels::PeakBins + 1));
    }
    std::atomic<bool> givenUp{false};
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < plan.size(); ++i)
        others.emplace_back(
            [&, i] { StretchReader(stream, plan[i], stop, givenUp, decoded).run(); });
    StretchReader(stream, plan[0], stop, givenUp, decoded).run();
    for (std::thread &other : others)
        other.join();
    if (stop && stop->load())
        return FrameLevelsEnd::Stopped;
    if (!stretchesJoin(stream, plan))
        return FrameLevelsEnd::Left;
    levels->tags = head.tags;
    levels->scan.levels = std::move(plan[0].tally.energies);
    levels->peaks = std::move(plan[0].tally.peaks);
    for (std::size_t i = 1; i < plan.size(); ++i) {
        levels->scan.levels.append(plan[i].tally.energies);
        levels->peaks.insert(levels->peaks.end(), plan[i].tally.peaks.begin(),
                             plan[i].tally.peaks.end());
    }
    levels->scan.levels.shrink_to_fit();
    levels->peaks.shrink_to_fit();
    levels->scan.samples = info.totalSamples;
    return FrameLevelsEnd::Done;
}

} // namespace tessaline
