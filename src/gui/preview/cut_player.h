// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preview/cut_audio.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QObject>

class QAudioSink;

namespace tessaline {

// Plays a decoded clip on the default audio output.
class CutPlayer : public QObject
{
    Q_OBJECT
public:
    explicit CutPlayer(QObject *parent = nullptr);
    ~CutPlayer() override;

    // Whether the machine has an audio output at all (none on a server or under CI).
    static bool outputAvailable();
    // The sink's format for `clip`: its rate and channels, 16- or 32-bit samples.
    static QAudioFormat formatOf(const PcmClip &clip);

    // Stops what is playing and plays `clip`; false when it cannot be played.
    bool play(const PcmClip &clip);
    void stop();
    bool isPlaying() const;

Q_SIGNALS:
    void finished();

private:
    QAudioSink *m_sink = nullptr;
    QBuffer m_buffer;
    QByteArray m_data;
};

} // namespace tessaline
