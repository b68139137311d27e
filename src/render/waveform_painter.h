// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The waveform of a file with its planned cuts, drawn with QPainter: one
// drawing for the window's preview and the command line's picture.

#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace tessaline {

// The stretch of audio across the drawing's width.
struct WaveformSpan
{
    quint64 first = 0; // sample at the left edge
    quint64 last = 0;  // sample at the right edge (> first)
    quint64 length() const { return last > first ? last - first : 1; }
    // The column (from the area's left) where `sample` lies.
    int xOf(quint64 sample, int width) const;
    // The first sample of column `x`.
    quint64 sampleAt(int x, int width) const;
    // `center` ± `half`, kept inside [0, total].
    static WaveformSpan around(quint64 center, quint64 half, quint64 total);
};

// One cut line as drawn: the piece it starts and where.
struct DrawnCut
{
    qint64 piece = 0;
    quint64 sample = 0;
    int x = 0; // in the painter's coordinates; -1 when outside the area
};

struct WaveformStyle
{
    QColor background{0x1d, 0x20, 0x26};
    QColor peak{0x4a, 0x78, 0xc2};
    QColor rms{0x9f, 0xc4, 0xff};
    QColor ruler{0xc8, 0xcc, 0xd4};
    QColor cut{0xff, 0x8c, 0x1a};
    QColor planned{0xb0, 0xb0, 0xb0};
    QColor window{0xff, 0x8c, 0x1a, 0x38};
    QColor selected{0xff, 0xe0, 0x40};
    int rulerHeight = 20;
};

// Draws into `area`: the time ruler on top, then the peak and RMS of each
// column, each cut with its piece's number and, for a moved cut, its
// planned place and the window it could move in. `selected`: the piece
// (1, 2, ...) whose cut is highlighted, 0 none. Returns the cuts drawn, in order.
std::vector<DrawnCut> paintWaveform(QPainter &painter, const QRect &area, const FileLevels &levels,
                                    const CutPreview &preview, const WaveformSpan &span,
                                    qint64 selected = 0,
                                    const WaveformStyle &style = WaveformStyle());

// The whole file at `size`, as the command line's --plot writes it.
QImage plotImage(const FileLevels &levels, const CutPreview &preview, const QSize &size);

} // namespace tessaline
