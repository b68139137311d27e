// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"

#include <functional>
#include <utility>

namespace tessaline {

// Passes a cut's news on to another observer, and tells `finished` of every
// piece that ends (written: `reason` empty). Called from the cutter's threads.
class FlacCutTee : public FlacCutObserver
{
public:
    using Finished = std::function<void(qint64 number, const QString &path, const QString &reason)>;
    FlacCutTee(FlacCutObserver *next, Finished finished)
        : m_next(next), m_finished(std::move(finished))
    {}

    void lengthCounted(quint64 samples, unsigned sampleRate) override
    {
        m_next->lengthCounted(samples, sampleRate);
    }
    void cutStarted(const FlacStreamInfo &info, qint64 expected) override
    {
        m_next->cutStarted(info, expected);
    }
    void samplesDone(quint64 samples) override { m_next->samplesDone(samples); }
    void pieceStarted(qint64 number, qint64 expected) override
    {
        m_next->pieceStarted(number, expected);
    }
    void pieceWritten(qint64 number, const QString &path) override
    {
        m_next->pieceWritten(number, path);
        m_finished(number, path, QString());
    }
    void pieceFailed(qint64 number, const QString &reason) override
    {
        m_next->pieceFailed(number, reason);
        m_finished(number, QString(), reason);
    }

private:
    FlacCutObserver *m_next;
    Finished m_finished;
};

} // namespace tessaline
