// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/preview/waveform_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// Never closer than this many samples across the widget.
constexpr quint64 MinimumSpan = 64;
// A click this near a cut line selects it.
constexpr int ClickSlack = 5;

} // namespace

// Shows one span of the file's samples, m_span. Every zoom, scroll and jump goes through setSpan,
// which clamps the span to the file and repaints. Painting hands the levels, the preview, the span
// and the selection to paintWaveform and keeps the cut positions it returns; a mouse press
// searches those positions to turn a click into cutClicked. Without usable levels the area shows
// only a message.
WaveformWidget::WaveformWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

quint64 WaveformWidget::total() const
{
    // At least 1, so span arithmetic never works on an empty length; with no levels it is 1.
    return m_levels ? std::max<quint64>(m_levels->samples(), 1) : 1;
}

void WaveformWidget::setLevels(std::shared_ptr<const FileLevels> levels)
{
    m_levels = std::move(levels);
    // With levels in place, nothing is being read any more.
    m_progress = -1;
    showWholeFile();
}

void WaveformWidget::setPreview(const CutPreview &preview)
{
    m_preview = preview;
    update();
}

void WaveformWidget::setProgress(double fraction)
{
    // The progress line beside says how far; the waveform only that it is
    // reading, so that a report repaints the line and not the whole area.
    const bool changed = (fraction >= 0) != (m_progress >= 0);
    m_progress = fraction;
    if (changed)
        update();
}

void WaveformWidget::setSelectedPiece(qint64 piece)
{
    m_selected = piece;
    update();
}

void WaveformWidget::setSpan(quint64 first, quint64 length)
{
    const quint64 all = total();
    // With 1000 samples, first 980 and length 50 become length 64 and first 936. A file of 10
    // samples gets a span of all 10.
    length = std::clamp<quint64>(length, std::min(MinimumSpan, all), all);
    first = std::min(first, all - length);
    m_span = WaveformSpan{first, first + length};
    update();
}

void WaveformWidget::showWholeFile()
{
    setSpan(0, total());
}

void WaveformWidget::zoomToCut(qint64 piece, double seconds)
{
    for (const CutPreview::Piece &p : m_preview.pieces) {
        if (p.number != piece)
            continue;
        // A rate of 0 counts as 1; a piece that is not in the preview leaves everything as it was.
        const quint64 half = quint64(seconds * std::max(1u, m_preview.rate));
        const WaveformSpan around = WaveformSpan::around(p.start, half, total());
        m_selected = piece;
        setSpan(around.first, around.length());
        return;
    }
}

void WaveformWidget::zoom(double factor, int x)
{
    const int w = std::max(1, width());
    const quint64 anchor = m_span.sampleAt(std::clamp(x, 0, w), w);
    const quint64 length = quint64(std::max(1.0, std::round(double(m_span.length()) * factor)));
    const double share = double(std::clamp(x, 0, w)) / w;
    // For example, at width 1000, x 250 and length 8000, a factor of 0.5 gives length 4000 and
    // before 1000, so the anchor sample stays a quarter of the way across. When the anchor is
    // below `before`, the span starts at 0.
    const quint64 before = quint64(share * double(length));
    setSpan(anchor > before ? anchor - before : 0, length);
}

void WaveformWidget::scroll(int columns)
{
    // At 8000 samples over 1000 px, 125 columns move the view 1000 samples. The start stops at 0
    // here, and setSpan stops the end.
    const qint64 step = qint64(double(m_span.length()) * columns / std::max(1, width()));
    const qint64 first = std::max<qint64>(0, qint64(m_span.first) + step);
    setSpan(quint64(first), m_span.length());
}

void WaveformWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_levels || !m_levels->ok) {
        painter.fillRect(rect(), WaveformStyle().background);
        painter.setPen(WaveformStyle().ruler);
        QString text;
        if (m_levels)
            text = tr("No waveform: %1").arg(m_levels->failure.text);
        else if (m_progress >= 0)
            text = tr("Reading the audio levels…");
        painter.drawText(rect(), Qt::AlignCenter, text);
        // Clearing the cuts keeps clicks from picking cuts of an earlier drawing.
        m_drawn.clear();
        return;
    }
    m_drawn = paintWaveform(painter, rect(), *m_levels, m_preview, m_span, m_selected);
}

void WaveformWidget::wheelEvent(QWheelEvent *event)
{
    // A notch is 120 units, so smaller deltas give 0 steps and the event is passed on. Each step
    // zooms by 0.8 (two steps give 0.64), and with Shift it scrolls an eighth of the width, where
    // wheel up moves left.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier)
        scroll(-steps * width() / 8);
    else
        zoom(std::pow(0.8, steps), int(event->position().x()));
    event->accept();
}

void WaveformWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(0.5, width() / 2);
        break;
    case Qt::Key_Minus:
        zoom(2.0, width() / 2);
        break;
    case Qt::Key_Left:
        scroll(-width() / 8);
        break;
    case Qt::Key_Right:
        scroll(width() / 8);
        break;
    case Qt::Key_Home:
        showWholeFile();
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void WaveformWidget::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    const DrawnCut *nearest = nullptr;
    for (const DrawnCut &cut : m_drawn) {
        // Cuts at a negative x are skipped; of the cuts within 5 px, the closest wins, and on a
        // tie the first one found.
        if (cut.x < 0 || std::abs(cut.x - x) > ClickSlack)
            continue;
        if (!nearest || std::abs(cut.x - x) < std::abs(nearest->x - x))
            nearest = &cut;
    }
    if (nearest)
        Q_EMIT cutClicked(nearest->piece);
    // The press still reaches the base class whether or not a cut was hit.
    QWidget::mousePressEvent(event);
}

} // namespace tessaline
