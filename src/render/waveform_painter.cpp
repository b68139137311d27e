// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/waveform_painter.h"

#include "core/timing/split_timing.h"
#include "render/label_text.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// Ruler steps in milliseconds, from a tenth of a second to six hours.
constexpr qint64 RulerSteps[] = {100,     200,     500,     1000,     2000,    5000,   10000,
                                 15000,   30000,   60000,   120000,   300000,  600000, 900000,
                                 1800000, 3600000, 7200000, 10800000, 21600000};

// Whole seconds go through formatSeconds; for steps under a second a tenths digit is appended, so
// 62300 ms at a 100 ms step gives formatSeconds(62) followed by ".3".
QString rulerLabel(qint64 millis, qint64 step)
{
    QString text = formatSeconds(millis / 1000);
    if (step < 1000)
        text += u'.' + QString::number((millis % 1000) / 100);
    return text;
}

void paintRuler(QPainter &painter, const QRect &ruler, const WaveformSpan &span, unsigned rate,
                const WaveformStyle &style)
{
    // Example: a span of 441000 samples at 44100 Hz over 1000 pixels is 10 s, so 10 ms per pixel;
    // std::max keeps a zero-width ruler from dividing by zero.
    const double msPerPixel = double(span.length()) * 1000.0 / rate / std::max(1, ruler.width());
    // Room for the widest label form plus a 16-pixel margin.
    const int labelRoom = labelWidth(QStringLiteral("00:00:00.0")) + 16;
    // The smallest step whose ticks are at least labelRoom pixels apart wins; when none is, the
    // last step is used. At 10 ms per pixel with a room of 100 pixels, 1000 ms is the first that
    // fits.
    qint64 step = RulerSteps[std::size(RulerSteps) - 1];
    for (const qint64 candidate : RulerSteps) {
        if (candidate / msPerPixel >= labelRoom) {
            step = candidate;
            break;
        }
    }
    // Integer division truncates, so these are the whole milliseconds at the span's edges.
    const qint64 firstMs = qint64(span.first * 1000 / rate);
    const qint64 lastMs = qint64(span.last * 1000 / rate);
    painter.fillRect(ruler, style.background.darker(130));
    // The first tick is firstMs rounded up to a multiple of step: 1234 ms at a 500 ms step starts
    // at 1500.
    for (qint64 ms = (firstMs + step - 1) / step * step; ms <= lastMs; ms += step) {
        const quint64 sample = quint64(ms) * rate / 1000;
        const int x = ruler.left() + span.xOf(sample, ruler.width());
        painter.fillRect(x, ruler.bottom() - 5, 1, 6, style.ruler);
        drawLabel(painter, QPoint(x + 3, ruler.top() + 2), rulerLabel(ms, step), style.ruler);
    }
}

void paintLevels(QPainter &painter, const QRect &wave, const FileLevels &levels,
                 const WaveformSpan &span, const WaveformStyle &style)
{
    // The zero line sits halfway down the wave area; levels grow up and down from it.
    const int middle = wave.top() + wave.height() / 2;
    const double half = wave.height() / 2.0;
    // One call per colour: a line per column costs little, a call per column a lot.
    QVector<QLine> peaks, rmses;
    peaks.reserve(wave.width());
    rmses.reserve(wave.width());
    for (int x = 0; x < wave.width(); ++x) {
        const quint64 from = span.sampleAt(x, wave.width());
        // Each column covers samples from its own start up to the next column's start, and at
        // least one sample when zoomed in past one sample per column.
        const quint64 to = std::max(span.sampleAt(x + 1, wave.width()), from + 1);
        const FileLevels::Level level = levels.levelOf(from, to);
        // A level of 1.0 reaches half the wave's height from the middle; the line from middle -
        // peak to middle + peak - 1 is 2 * peak pixels tall.
        const int peak = int(std::lround(level.peak * half));
        const int rms = int(std::lround(level.rms * half));
        const int column = wave.left() + x;
        // Columns that round to zero height add no line.
        if (peak > 0)
            peaks.append(QLine(column, middle - peak, column, middle + peak - 1));
        if (rms > 0)
            rmses.append(QLine(column, middle - rms, column, middle + rms - 1));
    }
    painter.setPen(QPen(style.peak, 1));
    painter.drawLines(peaks);
    // RMS lines go on after the peaks, so they show over them.
    painter.setPen(QPen(style.rms, 1));
    painter.drawLines(rmses);
    // The zero line goes on last, over both kinds of level line.
    painter.fillRect(wave.left(), middle, wave.width(), 1, style.peak.darker(150));
}

// Where each moved cut could go; overlapping windows in one fill per run of
// columns, so that a thousand cuts cost no more than a few.
void paintMoveWindows(QPainter &painter, const QRect &wave, const CutPreview &preview,
                      const WaveformSpan &span, const WaveformStyle &style)
{
    // One flag per column; a column shaded by several windows is still filled once.
    std::vector<char> shaded(std::size_t(std::max(0, wave.width())), 0);
    for (const CutPreview::Piece &piece : preview.pieces) {
        // Piece 1 has no cut to move, and a reach of zero gives no windows.
        if (piece.number == 1 || preview.reach == 0)
            continue;
        // Clamped at zero so the unsigned subtraction cannot wrap below the file's start.
        const quint64 low = piece.planned > preview.reach ? piece.planned - preview.reach : 0;
        const int left = std::max(span.xOf(low, wave.width()), 0);
        const int right =
            std::min(span.xOf(piece.planned + preview.reach, wave.width()), wave.width() - 1);
        for (int x = left; x <= right; ++x)
            shaded[std::size_t(x)] = 1;
    }
    // Runs of flagged columns become single fills: flags 0,1,1,0,1 give a fill 2 columns wide and
    // one 1 column wide.
    for (int x = 0; x < wave.width();) {
        if (!shaded[std::size_t(x)]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < wave.width() && shaded[std::size_t(end)])
            ++end;
        painter.fillRect(QRect(wave.left() + x, wave.top(), end - x, wave.height()), style.window);
        x = end;
    }
}

// An absolute x, which falls outside the wave area when the sample lies outside the span.
int columnOf(const QRect &wave, const WaveformSpan &span, quint64 sample)
{
    return wave.left() + span.xOf(sample, wave.width());
}

bool isVisible(const QRect &wave, int x)
{
    return x >= wave.left() && x <= wave.right();
}

// A moved cut's planned place, dashed, where it stands apart from the cut.
void paintPlannedPlaces(QPainter &painter, const QRect &wave, const CutPreview &preview,
                        const WaveformSpan &span, const WaveformStyle &style)
{
    QVector<QLine> dashes;
    for (const CutPreview::Piece &piece : preview.pieces) {
        const int plannedX = columnOf(wave, span, piece.planned);
        // Skipped for piece 1, unmoved pieces, places off screen, and places within a pixel of the
        // actual cut, where a dash would hide under the cut's line.
        if (piece.number == 1 || !preview.moved(piece) || !isVisible(wave, plannedX) ||
            std::abs(plannedX - columnOf(wave, span, piece.start)) < 2)
            continue;
        // Dashes 3 pixels long every 6 pixels, the last one cut short at the bottom edge.
        for (int y = wave.top(); y <= wave.bottom(); y += 6)
            dashes.append(QLine(plannedX, y, plannedX, std::min(y + 2, wave.bottom())));
    }
    painter.setPen(QPen(style.planned, 1));
    painter.drawLines(dashes);
}

// Each cut with its piece's number; every cut is returned, those outside the
// span at column -1.
std::vector<DrawnCut> paintCuts(QPainter &painter, const QRect &wave, const CutPreview &preview,
                                const WaveformSpan &span, qint64 selected,
                                const WaveformStyle &style)
{
    std::vector<DrawnCut> drawn;
    for (const CutPreview::Piece &piece : preview.pieces) {
        const QColor colour = piece.number == selected ? style.selected : style.cut;
        const int x = columnOf(wave, span, piece.start);
        const bool visible = isVisible(wave, x);
        // Recorded before the visibility test, so the returned list holds every piece.
        drawn.push_back(DrawnCut{piece.number, piece.start, visible ? x : -1});
        if (!visible)
            continue;
        // Piece 1's start gets its number but no line; the selected cut's line is 2 pixels wide.
        if (piece.number > 1)
            painter.fillRect(x, wave.top(), piece.number == selected ? 2 : 1, wave.height(),
                             colour);
        const QString number = QString::number(piece.number);
        const int labelX = x + 3;
        // A background box one pixel larger than the number keeps it readable over the waveform
        // and cut lines.
        painter.fillRect(labelX - 1, wave.top() + 2, labelWidth(number) + 3, labelHeight() + 2,
                         style.background);
        drawLabel(painter, QPoint(labelX, wave.top() + 3), number, colour);
    }
    return drawn;
}

} // namespace

// The offset is signed, so samples before `first` give negative columns; floor rounds toward the
// left. With length() 1000 and width 500, sample first + 500 lands at column 250.
int WaveformSpan::xOf(quint64 sample, int width) const
{
    const double offset = double(qint64(sample) - qint64(first));
    return int(std::floor(offset * width / double(length())));
}

quint64 WaveformSpan::sampleAt(int x, int width) const
{
    if (width <= 0)
        return first;
    // The ceiling makes sampleAt the first sample whose column is at least x; in the example
    // above, column 250 gives first + 500.
    return first + quint64(std::ceil(double(x) * double(length()) / width));
}

WaveformSpan WaveformSpan::around(quint64 center, quint64 half, quint64 total)
{
    WaveformSpan span;
    // The span is 2 * half samples wide, or the whole file when that is shorter, and never below
    // one sample.
    const quint64 width = std::min(2 * half, std::max<quint64>(total, 1));
    span.first = center > half ? center - half : 0;
    // A span that would run past the end slides back: center 9900, half 300 and total 10000 give
    // 9400 to 10000.
    if (span.first + width > total)
        span.first = total > width ? total - width : 0;
    span.last = span.first + std::max<quint64>(width, 1);
    return span;
}

std::vector<DrawnCut> paintWaveform(QPainter &painter, const QRect &area, const FileLevels &levels,
                                    const CutPreview &preview, const WaveformSpan &span,
                                    qint64 selected, const WaveformStyle &style)
{
    // save()/restore() keep the clip, pens and brushes set here out of the caller's painter.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, style.background);
    // A zero sample rate becomes 1 so the ruler never divides by zero.
    const unsigned rate = levels.info.sampleRate ? levels.info.sampleRate : 1;
    const QRect ruler(area.left(), area.top(), area.width(), style.rulerHeight);
    // The wave area starts right under the ruler; its height becomes zero when the area is no
    // taller than the ruler.
    const QRect wave(area.left(), ruler.bottom() + 1, area.width(),
                     std::max(0, area.height() - style.rulerHeight));
    // The windows first, under the audio; the cuts over it.
    paintMoveWindows(painter, wave, preview, span, style);
    // Without usable levels the windows, ruler and cuts are still drawn over the plain background.
    if (levels.ok)
        paintLevels(painter, wave, levels, span, style);
    paintRuler(painter, ruler, span, rate, style);
    paintPlannedPlaces(painter, wave, preview, span, style);
    std::vector<DrawnCut> drawn = paintCuts(painter, wave, preview, span, selected, style);
    painter.restore();
    return drawn;
}

QImage plotImage(const FileLevels &levels, const CutPreview &preview, const QSize &size)
{
    // RGB32 has no alpha; paintWaveform fills the whole area first, so every pixel is set.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    WaveformSpan span;
    // The span covers every sample; a last of at least 1 keeps its length nonzero for xOf and
    // sampleAt.
    span.last = std::max<quint64>(levels.samples(), 1);
    paintWaveform(painter, QRect(QPoint(0, 0), size), levels, preview, span);
    // The painter is ended before the image is returned, so all painting is finished.
    painter.end();
    return image;
}

} // namespace tessaline
