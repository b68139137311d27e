// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "render/waveform_painter.h"

#include <QWidget>
#include <memory>

namespace tessaline {

// A file's waveform with its planned cuts, drawn by the same code as the
// command line's picture. The wheel zooms around the pointer (with Shift it
// scrolls), + and - zoom, Left and Right scroll, Home shows the whole file;
// a click on a cut selects it.
class WaveformWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaveformWidget(QWidget *parent = nullptr);

    void setLevels(std::shared_ptr<const FileLevels> levels);
    void setPreview(const CutPreview &preview);
    // Share of the levels computed (< 0: not reading); while there are no
    // levels yet the area says that they are being read.
    void setProgress(double fraction);
    void setSelectedPiece(qint64 piece);
    qint64 selectedPiece() const { return m_selected; }

    // ±`seconds` around the cut that starts `piece`.
    void zoomToCut(qint64 piece, double seconds = 5.0);
    void showWholeFile();
    // Zooms by `factor` (< 1: in) keeping the sample under column `x` in place.
    void zoom(double factor, int x);
    // Moves the view by `columns` (negative: left).
    void scroll(int columns);
    WaveformSpan span() const { return m_span; }
    // The cuts as last drawn, in widget coordinates.
    const std::vector<DrawnCut> &drawnCuts() const { return m_drawn; }

Q_SIGNALS:
    void cutClicked(qint64 piece);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QSize sizeHint() const override { return {900, 260}; }

private:
    quint64 total() const;
    void setSpan(quint64 first, quint64 length);

    std::shared_ptr<const FileLevels> m_levels;
    CutPreview m_preview;
    WaveformSpan m_span;
    double m_progress = -1;
    qint64 m_selected = 0;
    std::vector<DrawnCut> m_drawn;
};

} // namespace tessaline
