// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/flac/copy/flac_sample_count.h"

#include "core/flac/copy/flac_copy_reader.h"

namespace tessaline {

FlacSampleCount countFlacSamples(const QString &path, const FlacHeader &header,
                                 const std::atomic<bool> *stop)
{
    FlacSampleCount count;
    FlacCopyReader reader(header, stop);
    // When the file cannot be opened, the count stays 0 and the open failure is returned as is.
    if (const Failure opened = reader.open(path)) {
        count.failure = opened;
        return count;
    }
    // The sink always returns true, so reading never ends Halted: it runs to the end, fails, or
    // stops.
    const FlacCopyReader::Reading reading =
        reader.readAll([](const uint8_t *, std::size_t, quint64, unsigned) { return true; });
    // Read even after a failure: the samples in the whole frames before it.
    count.samples = reader.samplesRead();
    count.junkBytes = reader.junkBytes();
    // A Complete reading's shortfall is not turned into a failure here.
    if (reading.end == FlacCopyReader::End::Stopped)
        count.failure = Failure(FailureKind::Stopped, QStringLiteral("stopped"));
    else if (reading.end == FlacCopyReader::End::Failed)
        count.failure = reading.failure;
    return count;
}

} // namespace tessaline
