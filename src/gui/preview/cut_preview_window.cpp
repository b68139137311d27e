// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/preview/cut_preview_window.h"

#include "core/flac/flac_cutter.h"
#include "core/preview/clip_job.h"
#include "core/preview/levels_cache.h"
#include "core/preview/levels_job.h"
#include "core/timing/split_interval.h"
#include "core/timing/split_timing.h"
#include "gui/preview/cut_player.h"
#include "gui/preview/waveform_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tessaline {

namespace {

// Shows how one file would be cut. A levels job reads the file in the background; when it
// finishes, levelsReady stores the levels and replan turns m_interval and m_options into a
// CutPreview that feeds both the waveform and the piece table. Edits in the option row write into
// that state, mark the plan as the file's own and plan again, while setPlan and setFilePlan write
// the controls under signal blockers so they do not count as edits. Selecting a cut in the
// waveform or the table goes through selectCut, which keeps the two in step. Play asks a clip job
// to decode a few seconds around the selected cut and hands the result to the player in playClip.
enum Column { NameColumn, StartColumn, LengthColumn, TitleColumn, ColumnCount };

// The path a piece would get: the default name for piece `number` of `count`, reduced to its
// file-name part, placed in `folder`, or in the source file's own folder when `folder` is empty.
QString pieceName(const QString &file, const QString &folder, qint64 number, qint64 count)
{
    const QString name = fileNamePart(defaultPieceName(file, number, count));
    return normalizedPath((folder.isEmpty() ? folderPart(file) : folder) + u'/' + name);
}

} // namespace

QWidget *showCutPreview(QWidget *parent, const QString &file, qint64 intervalSeconds,
                        const FlacPlanOptions &options)
{
    auto *window =
        new CutPreviewWindow(file, intervalSeconds, options, &LevelsCache::shared(), parent);
    // Closing the window deletes it, so its destructor stops the player and cancels both jobs.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

CutPreviewWindow::CutPreviewWindow(const QString &file, qint64 intervalSeconds,
                                   const FlacPlanOptions &options, LevelsCache *cache,
                                   QWidget *parent)
    : QWidget(parent, Qt::Window), m_file(file), m_interval(intervalSeconds), m_options(options)
{
    setWindowTitle(tr("Preview Cuts - %1").arg(fileNamePart(file)));
    m_job = new LevelsJob(cache, this);
    m_player = new CutPlayer(this);
    m_clips = new ClipJob(this);
    // The jobs are made before the controls, but they are connected after them, because the
    // progress handler writes to the bar and the waveform that buildControls creates; the levels
    // job starts last, once every handler is in place.
    buildControls();
    connect(m_clips, &ClipJob::clipReady, this, &CutPreviewWindow::playClip);
    connect(m_job, &LevelsJob::progressChanged, this, [this](double fraction) {
        // A fraction of 0.42 shows as 42 on the bar; the waveform repaints only when reading
        // starts or stops.
        m_progress->setValue(int(fraction * 100));
        m_waveform->setProgress(fraction);
    });
    connect(m_job, &LevelsJob::finished, this, &CutPreviewWindow::levelsReady);
    // From here until the levels arrive, the waveform area says that the levels are being read.
    m_waveform->setProgress(0);
    m_job->start(file);
}

CutPreviewWindow::~CutPreviewWindow()
{
    // Playback and both jobs are stopped before the children are cut off from the window.
    m_player->stop();
    m_clips->cancel();
    m_job->cancel();
    // The children outlive this part of the window: a line edit that loses
    // its focus as they go must not plan again here.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect(this);
}

void CutPreviewWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buildOptionsRow());
    m_waveform = new WaveformWidget(this);
    // The stretch factors give the waveform three fifths of the spare height and the table two
    // fifths.
    layout->addWidget(m_waveform, 3);
    layout->addLayout(buildStatusRow());
    layout->addWidget(buildPieceTable(), 2);
    resize(1000, 640);
    // Connecting comes last because it needs every control to exist already.
    connectControls();
}

QHBoxLayout *CutPreviewWindow::buildOptionsRow()
{
    auto *optionsRow = new QHBoxLayout;
    m_every = new QLineEdit(formatSeconds(m_interval), this);
    m_every->setToolTip(tr("Length of each piece: minutes:seconds, hours:minutes:seconds or "
                           "seconds"));
    m_parts = new QSpinBox(this);
    // At 0, each of these spin boxes shows its special text "off" instead of a number.
    m_parts->setRange(0, 9999);
    m_parts->setSpecialValueText(tr("off"));
    m_parts->setValue(int(m_options.parts));
    m_snap = new QSpinBox(this);
    m_snap->setRange(0, 600);
    m_snap->setSuffix(tr(" s"));
    m_snap->setSpecialValueText(tr("off"));
    m_snap->setValue(int(m_options.snapSeconds));
    m_snap->setToolTip(tr("Move each cut to the quietest moment within this time"));
    m_minLast = new QSpinBox(this);
    m_minLast->setRange(0, 36000);
    m_minLast->setSuffix(tr(" s"));
    m_minLast->setSpecialValueText(tr("off"));
    m_minLast->setValue(int(m_options.minLastSeconds));
    m_number = new QCheckBox(tr("Number the pieces"), this);
    m_number->setChecked(m_options.number);
    // The row edits this file's plan only; the window's options stay.
    optionsRow->addWidget(new QLabel(tr("This file:"), this));
    optionsRow->addWidget(new QLabel(tr("Every"), this));
    optionsRow->addWidget(m_every);
    optionsRow->addWidget(new QLabel(tr("Parts"), this));
    optionsRow->addWidget(m_parts);
    optionsRow->addWidget(new QLabel(tr("Move cuts within"), this));
    optionsRow->addWidget(m_snap);
    optionsRow->addWidget(new QLabel(tr("Shortest last piece"), this));
    optionsRow->addWidget(m_minLast);
    optionsRow->addWidget(m_number);
    optionsRow->addStretch();
    m_everyFile = new QPushButton(tr("Use for Every File"), this);
    m_everyFile->setToolTip(tr("Cut every file of the list with these options"));
    m_windowOptions = new QPushButton(tr("Use the Window's Options"), this);
    m_windowOptions->setToolTip(tr("Forget this file's own plan: cut it as the main window says"));
    // m_own starts false, so the button stays disabled until an edit or setFilePlan makes the plan
    // the file's own.
    m_windowOptions->setEnabled(m_own);
    optionsRow->addWidget(m_everyFile);
    optionsRow->addWidget(m_windowOptions);
    return optionsRow;
}

QHBoxLayout *CutPreviewWindow::buildStatusRow()
{
    auto *statusRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setFormat(tr("Reading the audio levels… %p%"));
    m_status = new QLabel(this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_whole = new QPushButton(tr("Whole File"), this);
    m_play = new QPushButton(tr("Play"), this);
    // replan enables Play once there is a plan, an audio output and a selected piece past the
    // first.
    m_play->setEnabled(false);
    statusRow->addWidget(m_progress, 1);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_whole);
    statusRow->addWidget(m_play);
    return statusRow;
}

QTableWidget *CutPreviewWindow::buildPieceTable()
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Start"), tr("Length"), tr("Title")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is read-only; the option row is the only place where the plan is edited.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    return m_table;
}

void CutPreviewWindow::connectControls()
{
    // The interval is parsed only when editing finishes, so half-typed text is never planned; each
    // spin box step and each checkbox toggle plans again at once.
    connect(m_every, &QLineEdit::editingFinished, this, &CutPreviewWindow::optionsEdited);
    for (QSpinBox *box : {m_parts, m_snap, m_minLast})
        connect(box, &QSpinBox::valueChanged, this, &CutPreviewWindow::optionsEdited);
    connect(m_number, &QCheckBox::toggled, this, &CutPreviewWindow::optionsEdited);
    connect(m_everyFile, &QPushButton::clicked, this, [this] { Q_EMIT planForEveryFile(plan()); });
    connect(m_windowOptions, &QPushButton::clicked, this,
            &CutPreviewWindow::windowOptionsRequested);
    connect(m_whole, &QPushButton::clicked, m_waveform, &WaveformWidget::showWholeFile);
    connect(m_play, &QPushButton::clicked, this, &CutPreviewWindow::playSelected);
    connect(m_waveform, &WaveformWidget::cutClicked, this, &CutPreviewWindow::selectCut);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem *> items = m_table->selectedItems();
        if (!items.isEmpty())
            selectCut(items.first()->row() + 1);
    });
}

void CutPreviewWindow::levelsReady(std::shared_ptr<const FileLevels> levels)
{
    m_levels = std::move(levels);
    m_progress->hide();
    m_waveform->setLevels(m_levels);
    if (!m_levels->damaged.isEmpty())
        m_status->setText(m_levels->damaged);
    // The controls are enabled for the plan's kind before the first plan is drawn.
    followKind();
    replan();
}

void CutPreviewWindow::followKind()
{
    // Cuts at given times or in pauses take no interval, parts or snap.
    const bool equal = m_options.kind == FlacPlanKind::Equal;
    for (QWidget *control : {static_cast<QWidget *>(m_every), static_cast<QWidget *>(m_parts),
                             static_cast<QWidget *>(m_snap)})
        control->setEnabled(equal);
}

void CutPreviewWindow::setPlan(qint64 intervalSeconds, const FlacPlanOptions &options)
{
    m_interval = intervalSeconds;
    m_options = options;
    {
        // Without these blockers, each write would reach optionsEdited, which would mark the plan
        // as the file's own and emit planEdited.
        const QSignalBlocker a(m_every), b(m_parts), c(m_snap), d(m_minLast), e(m_number);
        m_every->setText(formatSeconds(m_interval));
        m_parts->setValue(int(m_options.parts));
        m_snap->setValue(int(m_options.snapSeconds));
        m_minLast->setValue(int(m_options.minLastSeconds));
        m_number->setChecked(m_options.number);
    }
    followKind();
    replan();
}

FilePlan CutPreviewWindow::plan() const
{
    FilePlan plan = windowPlan(m_interval, m_options);
    plan.byHand = m_byHand;
    plan.own = m_own;
    return plan;
}

void CutPreviewWindow::setFilePlan(const FilePlan &plan)
{
    m_own = plan.own;
    m_byHand = plan.byHand;
    m_windowOptions->setEnabled(m_own);
    // The folder the pieces go to is the window's, whatever the plan.
    FlacPlanOptions options = plan.options;
    options.outputFolder = m_options.outputFolder;
    // A plan without an interval (0 or less) keeps the window's interval. For example,
    // intervalSeconds 0 with the window at 600 keeps 600.
    setPlan(plan.intervalSeconds > 0 ? plan.intervalSeconds : m_interval, options);
}

void CutPreviewWindow::optionsEdited()
{
    const std::optional<SplitInterval> every = SplitInterval::parse(m_every->text());
    // Text that does not parse keeps the last good interval, while the other controls still take
    // effect.
    if (every)
        m_interval = every->seconds();
    m_options.parts = m_parts->value();
    m_options.snapSeconds = m_snap->value();
    m_options.minLastSeconds = m_minLast->value();
    m_options.number = m_number->isChecked();
    // Any edit makes the plan the file's own, which is what enables "Use the Window's Options".
    m_own = true;
    m_windowOptions->setEnabled(true);
    replan();
    Q_EMIT planEdited(plan());
}

void CutPreviewWindow::replan()
{
    // Before the levels arrive, setPlan only stores the settings; levelsReady plans with them
    // later.
    if (!m_levels)
        return;
    const QString folder = m_options.outputFolder;
    // The names the run gives: padded to the count it is told before cutting.
    const qint64 count = announcedPieceCount(m_file, m_interval, m_options);
    m_preview =
        planCutPreview(*m_levels, m_file, m_interval, m_options, [this, folder, count](qint64 n) {
            return pieceName(m_file, folder, n, count);
        });
    // A failure overrides the damage text; otherwise damaged levels keep their message instead of
    // the piece count.
    if (m_preview.failure)
        m_status->setText(tr("Cannot be cut as asked: %1").arg(failureClause(m_preview.failure)));
    else if (m_levels->damaged.isEmpty())
        m_status->setText(m_preview.pieces.size() == 1
                              ? tr("1 piece")
                              : tr("%1 pieces").arg(m_preview.pieces.size()));
    m_waveform->setPreview(m_preview);
    // A selection beyond the new last piece is cleared to 0. For example, piece 7 is cleared after
    // a plan drops to 5 pieces.
    if (selectedPiece() > qint64(m_preview.pieces.size()))
        m_waveform->setSelectedPiece(0);
    fillTable();
    const bool output = CutPlayer::outputAvailable();
    // Play is offered only from piece 2 onward, and only when the machine has an audio output.
    m_play->setEnabled(output && selectedPiece() > 1);
    m_play->setToolTip(output ? tr("Play 3 s before to 3 s after the selected cut")
                              : tr("No audio output: listening needs a sound device"));
    Q_EMIT planShown();
}

void CutPreviewWindow::fillTable()
{
    // Rebuilding the rows must not fire itemSelectionChanged, which would select a cut and zoom
    // the waveform to it.
    const QSignalBlocker quiet(m_table);
    // Titles show where the pieces get them: numbered, or a cue sheet's tracks.
    const bool titled = std::any_of(m_preview.pieces.cbegin(), m_preview.pieces.cend(),
                                    [](const CutPreview::Piece &p) { return !p.title.isEmpty(); });
    // The Title column shows only when the pieces are numbered or at least one piece carries a
    // title.
    m_table->setColumnHidden(TitleColumn, !m_options.number && !titled);
    m_table->setRowCount(int(m_preview.pieces.size()));
    const unsigned rate = m_preview.rate;
    for (const CutPreview::Piece &piece : m_preview.pieces) {
        // The row comes from the piece number, not from the position in the loop, so pieces are
        // taken as numbered from 1.
        const int row = int(piece.number - 1);
        QString start = previewTime(piece.start, rate);
        if (m_preview.moved(piece)) {
            // Whole milliseconds, cut as the times are, so that the two add up.
            const qint64 shift = qint64(piece.start) - qint64(piece.planned);
            // Integer division truncates toward zero. For example, at 44100 Hz a shift of 66150
            // samples gives 1500 ms, shown as " (moved +1.500 s)", and −22050 samples gives "
            // (moved -0.500 s)".
            const qint64 millis = shift * 1000 / qint64(rate);
            start += tr(" (moved %1%2.%3 s)")
                         .arg(shift < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                         .arg(qAbs(millis) / 1000)
                         .arg(qAbs(millis) % 1000, 3, 10, QLatin1Char('0'));
        }
        // The array is indexed in the order of Column, so the texts must match it.
        const QString texts[ColumnCount] = {fileNamePart(piece.path), start,
                                            previewTime(piece.length, rate), piece.title};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (column == NameColumn)
                item->setToolTip(piece.path);
            m_table->setItem(row, column, item);
        }
    }
}

qint64 CutPreviewWindow::selectedPiece() const
{
    // The waveform holds the selection, and the table only follows it.
    return m_waveform->selectedPiece();
}

void CutPreviewWindow::selectCut(qint64 piece)
{
    // 0 and numbers past the last piece are ignored, leaving the view and the selection as they
    // were.
    if (piece < 1 || piece > qint64(m_preview.pieces.size()))
        return;
    // zoomToCut also sets the waveform's selected piece.
    m_waveform->zoomToCut(piece);
    {
        // Blocking the table keeps its selection handler from calling selectCut a second time.
        const QSignalBlocker quiet(m_table);
        m_table->selectRow(int(piece - 1));
    }
    m_play->setEnabled(CutPlayer::outputAvailable() && piece > 1);
}

PcmClip CutPreviewWindow::clipAround(qint64 piece) const
{
    // Without a rate there is no time scale to measure the three seconds with.
    if (piece < 1 || piece > qint64(m_preview.pieces.size()) || m_preview.rate == 0) {
        PcmClip none;
        none.failure = Failure(FailureKind::Refused, tr("Select a cut to listen to"));
        return none;
    }
    // For example, 3.0 × 44100 gives 132300 samples before the cut start and 132300 after it.
    const quint64 reach = quint64(ListenSeconds * m_preview.rate);
    return decodeClip(m_file, m_preview.pieces[std::size_t(piece - 1)].start, reach, reach);
}

void CutPreviewWindow::playSelected()
{
    const qint64 piece = selectedPiece();
    if (piece < 1 || piece > qint64(m_preview.pieces.size()) || m_preview.rate == 0) {
        playClip(clipAround(piece)); // says why there is nothing to play
        return;
    }
    // Decoded off this thread; asking again stops the clip asked for before.
    m_player->stop();
    const quint64 reach = quint64(ListenSeconds * m_preview.rate);
    // Same start and reach as clipAround, but ClipJob decodes the clip and hands it back through
    // clipReady to playClip.
    m_clips->request(m_file, m_preview.pieces[std::size_t(piece - 1)].start, reach, reach);
}

void CutPreviewWindow::playClip(const PcmClip &clip)
{
    if (!m_player->play(clip))
        m_status->setText(!clip.failure ? tr("The audio output cannot play this file")
                                        : clip.failure.text);
}

} // namespace tessaline
