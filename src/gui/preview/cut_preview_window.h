// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/cut/flac_cut_types.h"
#include "core/preview/cut_audio.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/run/file_plan.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tessaline {

class ClipJob;
class CutPlayer;
class LevelsCache;
class LevelsJob;
class WaveformWidget;

// Opens the Preview Cuts window for `file`, planned as a run with
// `intervalSeconds` and `options` would cut it (pieces into
// options.outputFolder, or beside the file when that is empty). The window
// deletes itself when closed; closing it stops the reading of the levels.
QWidget *showCutPreview(QWidget *parent, const QString &file, qint64 intervalSeconds,
                        const FlacPlanOptions &options);

// The preview: the waveform with every cut, the table of pieces, the
// options that move the cuts, and a listen around the selected cut.
class CutPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    CutPreviewWindow(const QString &file, qint64 intervalSeconds, const FlacPlanOptions &options,
                     LevelsCache *cache, QWidget *parent = nullptr);
    ~CutPreviewWindow() override;

    // Plans again with these settings and redraws; the file is not read again.
    void setPlan(qint64 intervalSeconds, const FlacPlanOptions &options);
    // The file's plan as the window shows it, and whether it is the file's
    // own (else the main window's options): "Use the Window's Options" is
    // offered only for an own plan.
    FilePlan plan() const;
    void setFilePlan(const FilePlan &plan);
    QPushButton *everyFileButton() const { return m_everyFile; }
    QPushButton *windowOptionsButton() const { return m_windowOptions; }
    const CutPreview &preview() const { return m_preview; }
    std::shared_ptr<const FileLevels> levels() const { return m_levels; }
    // The piece whose cut is selected (0: none).
    qint64 selectedPiece() const;
    void selectCut(qint64 piece);

    WaveformWidget *waveform() const { return m_waveform; }
    QTableWidget *pieceTable() const { return m_table; }
    QPushButton *playButton() const { return m_play; }
    QProgressBar *progressLine() const { return m_progress; }
    LevelsJob *levelsJob() const { return m_job; }

    // Listening: 3 s either side of the cut.
    static constexpr double ListenSeconds = 3.0;
    // The audio the Play button hands to the sink for the cut starting `piece`
    // (Play decodes it on a thread of its own; this decodes it here).
    PcmClip clipAround(qint64 piece) const;

Q_SIGNALS:
    // After each new plan is shown.
    void planShown();
    // The user changed the option row: the plan is now the file's own.
    void planEdited(const tessaline::FilePlan &plan);
    // "Use for Every File": the option row's settings for every file.
    void planForEveryFile(const tessaline::FilePlan &plan);
    // "Use the Window's Options": the file's own plan is to go.
    void windowOptionsRequested();

private:
    // The window's parts, top to bottom, then their signals.
    void buildControls();
    QHBoxLayout *buildOptionsRow();
    QHBoxLayout *buildStatusRow();
    QTableWidget *buildPieceTable();
    void connectControls();
    void levelsReady(std::shared_ptr<const FileLevels> levels);
    void followKind();
    void replan();
    void optionsEdited();
    void fillTable();
    void playSelected();
    void playClip(const PcmClip &clip);

    QString m_file;
    qint64 m_interval = 0;
    FlacPlanOptions m_options;
    std::shared_ptr<const FileLevels> m_levels;
    CutPreview m_preview;
    LevelsJob *m_job = nullptr;
    CutPlayer *m_player = nullptr;
    ClipJob *m_clips = nullptr;
    WaveformWidget *m_waveform = nullptr;
    QTableWidget *m_table = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_whole = nullptr;
    QLineEdit *m_every = nullptr;
    QSpinBox *m_parts = nullptr;
    QSpinBox *m_snap = nullptr;
    QSpinBox *m_minLast = nullptr;
    QCheckBox *m_number = nullptr;
    QPushButton *m_everyFile = nullptr;
    QPushButton *m_windowOptions = nullptr;
    bool m_own = false;
    bool m_byHand = false;
};

} // namespace tessaline
