// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/preview/cut_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace tessaline {

CutPlayer::CutPlayer(QObject *parent) : QObject(parent) {}

CutPlayer::~CutPlayer()
{
    // Stopping here releases the sink and closes the buffer before the player goes.
    stop();
}

bool CutPlayer::outputAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

QAudioFormat CutPlayer::formatOf(const PcmClip &clip)
{
    QAudioFormat format;
    format.setSampleRate(int(clip.rate));
    format.setChannelCount(int(clip.channels));
    // Only 4-byte samples play as 32-bit; every other width is taken as 16-bit.
    format.setSampleFormat(clip.bytesPerSample == 4 ? QAudioFormat::Int32 : QAudioFormat::Int16);
    return format;
}

bool CutPlayer::play(const PcmClip &clip)
{
    // A new clip replaces any clip that is playing.
    stop();
    if (clip.failure || clip.data.isEmpty() || !outputAvailable())
        return false;
    const QAudioFormat format = formatOf(clip);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // A format the default output cannot take makes play return false instead of starting.
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    // m_data keeps the bytes the buffer reads for as long as playback runs.
    m_data = clip.data;
    m_buffer.setData(m_data);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle means the buffer has run dry, so the player stops itself and reports that it
        // finished.
        if (state == QAudio::IdleState) {
            stop();
            Q_EMIT finished();
        }
    });
    m_sink->start(&m_buffer);
    return true;
}

void CutPlayer::stop()
{
    if (m_sink) {
        // The sink is disconnected first so that its own stopping cannot reach the handler again.
        // It is deleted later because stop can run inside the sink's stateChanged signal.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_buffer.close();
}

bool CutPlayer::isPlaying() const
{
    return m_sink != nullptr;
}

} // namespace tessaline
