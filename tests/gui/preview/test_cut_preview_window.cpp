// SPDX-License-Identifier: GPL-3.0-or-later
// The Preview Cuts window on real files: its plan and table, options that
// move the cuts without reading the file again, zoom to a cut, Play, and
// the list's keys that open it.

#include "core/preview/levels_cache.h"
#include "core/preview/levels_job.h"
#include "gui/preview/cut_player.h"
#include "gui/preview/cut_preview_window.h"
#include "gui/preview/waveform_widget.h"
#include "list_fakes.h"

#include "flac_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

// 12 s stereo at 44.1 kHz, a tone that pauses 0.4 s every 1.3 s.
bool makeSpeech(const QString &path)
{
    return fixtures::ffmpeg({"-f", "lavfi", "-i",
                             "aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1.3)\\,0.4):s=44100:d=12",
                             "-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Talk", path});
}

std::vector<quint64> drawnSamples(const WaveformWidget &waveform)
{
    std::vector<quint64> samples;
    for (const DrawnCut &cut : waveform.drawnCuts())
        samples.push_back(cut.sample);
    return samples;
}

std::vector<quint64> startsOf(const CutPreview &preview)
{
    std::vector<quint64> starts;
    for (const CutPreview::Piece &piece : preview.pieces)
        starts.push_back(piece.start);
    return starts;
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject
{
    int paints = 0;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

class TestCutPreviewWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_input;

    // A shown window whose levels are in and first plan drawn.
    std::unique_ptr<CutPreviewWindow> open(LevelsCache &cache, qint64 interval,
                                           const FlacPlanOptions &options = {})
    {
        auto window =
            std::make_unique<CutPreviewWindow>(m_input, interval, options, &cache, nullptr);
        QSignalSpy shown(window.get(), &CutPreviewWindow::planShown);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || (shown.isEmpty() && !shown.wait(60000)))
            return nullptr;
        window->waveform()->repaint();
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<std::shared_ptr<const FileLevels>>();
        m_input = m_dir.filePath("Album.flac");
        QVERIFY(makeSpeech(m_input));
    }

    void showsThePlan()
    {
        LevelsCache cache;
        FlacPlanOptions options;
        options.number = true;
        const auto window = open(cache, 5, options);
        QVERIFY(window);
        QVERIFY(window->progressLine()->isHidden());
        QTableWidget *table = window->pieceTable();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->text(), QString("Album-0001.flac"));
        QCOMPARE(table->item(1, 1)->text(), QString("00:00:05.000"));
        QCOMPARE(table->item(2, 2)->text(), QString("00:00:02.000"));
        QCOMPARE(table->item(1, 3)->text(), QString("Talk (2/3)"));
        QVERIFY(!table->isColumnHidden(3));
        QCOMPARE(drawnSamples(*window->waveform()), (std::vector<quint64>{0, 220500, 441000}));
    }

    // Each change of an option plans again from the same levels: the file is
    // not decoded again, and the lines follow the plan.
    void optionsReplanFromTheSameLevels_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<qint64>("snap");
        QTest::addColumn<qint64>("minLast");
        QTest::addColumn<int>("pieces");
        QTest::newRow("every 3 s") << qint64(3) << qint64(0) << qint64(0) << qint64(0) << 4;
        QTest::newRow("6 parts") << qint64(3) << qint64(6) << qint64(0) << qint64(0) << 6;
        QTest::newRow("every 5 s, min-last 3 s")
            << qint64(5) << qint64(0) << qint64(0) << qint64(3) << 2;
        QTest::newRow("every 3 s, moved within 1 s")
            << qint64(3) << qint64(0) << qint64(1) << qint64(0) << 4;
    }
    void optionsReplanFromTheSameLevels()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, parts);
        QFETCH(qint64, snap);
        QFETCH(qint64, minLast);
        QFETCH(int, pieces);
        LevelsCache cache;
        const auto window = open(cache, 300);
        QVERIFY(window);
        const std::shared_ptr<const FileLevels> levels = window->levels();
        QSignalSpy progress(window->levelsJob(), &LevelsJob::progressChanged);
        FlacPlanOptions options;
        options.parts = parts;
        options.snapSeconds = snap;
        options.minLastSeconds = minLast;
        window->setPlan(interval, options);
        window->waveform()->repaint();
        QCOMPARE(window->levels().get(), levels.get());
        QVERIFY(!window->levelsJob()->isRunning());
        QCOMPARE(progress.count(), 0);
        QCOMPARE(window->pieceTable()->rowCount(), pieces);
        QCOMPARE(drawnSamples(*window->waveform()), startsOf(window->preview()));
        QCOMPARE(window->preview().pieces.size(), std::size_t(pieces));
        const bool moved =
            std::any_of(window->preview().pieces.begin(), window->preview().pieces.end(),
                        [&](const CutPreview::Piece &p) { return window->preview().moved(p); });
        QCOMPARE(moved, snap > 0);
        if (moved)
            QVERIFY(window->pieceTable()->item(1, 1)->text().contains("moved"));
    }

    // A second preview of the same file takes its levels from the cache.
    void reopenedFromTheCache()
    {
        LevelsCache cache;
        auto first = open(cache, 3);
        QVERIFY(first);
        QVERIFY(!first->levelsJob()->fromCache());
        first.reset();
        const auto second = open(cache, 4);
        QVERIFY(second);
        QVERIFY(second->levelsJob()->fromCache());
    }

    void rowOrLineZoomsToItsCut()
    {
        LevelsCache cache;
        const auto window = open(cache, 3);
        QVERIFY(window);
        WaveformWidget *waveform = window->waveform();
        const quint64 total = window->levels()->samples();
        QCOMPARE(waveform->span().first, quint64(0));
        QCOMPARE(waveform->span().last, total);

        window->pieceTable()->selectRow(2);
        QCOMPARE(window->selectedPiece(), qint64(3));
        QCOMPARE(waveform->span().first, quint64(6 * 44100 - 5 * 44100));
        QCOMPARE(waveform->span().last, quint64(6 * 44100 + 5 * 44100));

        // A click on the line of the cut at 9 s, now in view.
        waveform->repaint();
        const auto &drawn = waveform->drawnCuts();
        const auto cut4 = std::find_if(drawn.begin(), drawn.end(),
                                       [](const DrawnCut &c) { return c.piece == 4; });
        QVERIFY(cut4 != drawn.end() && cut4->x >= 0);
        QTest::mouseClick(waveform, Qt::LeftButton, {}, QPoint(cut4->x + 2, 100));
        QCOMPARE(window->selectedPiece(), qint64(4));
        QCOMPARE(window->pieceTable()->currentRow(), 3);
        QCOMPARE(waveform->span().last, total); // 9 s + 5 s is past the end: the last 10 s
        QCOMPARE(waveform->span().first, total - 10 * 44100);

        // Keys and wheel: zoom in halves the span around its middle, Home shows all.
        waveform->setFocus();
        const quint64 before = waveform->span().length();
        QTest::keyClick(waveform, Qt::Key_Plus);
        QCOMPARE(waveform->span().length(), before / 2);
        QTest::keyClick(waveform, Qt::Key_Home);
        QCOMPARE(waveform->span().length(), total);
    }

    // Play stands for the real audio output: none here means a disabled
    // button that says why.
    void playFollowsTheAudioOutput()
    {
        LevelsCache cache;
        const auto window = open(cache, 3);
        QVERIFY(window);
        window->selectCut(2);
        const bool output = CutPlayer::outputAvailable();
        QCOMPARE(window->playButton()->isEnabled(), output);
        if (!output)
            QVERIFY(window->playButton()->toolTip().contains("No audio output"));

        const PcmClip clip = window->clipAround(2);
        QVERIFY(!clip.failure);
        QCOMPARE(clip.first, quint64(0));
        QCOMPARE(clip.frames, quint64(6 * 44100));
        const QAudioFormat format = CutPlayer::formatOf(clip);
        QCOMPARE(format.sampleRate(), 44100);
        QCOMPARE(format.channelCount(), 2);
        QCOMPARE(format.sampleFormat(), QAudioFormat::Int16);
        QCOMPARE(qint64(clip.data.size()), format.bytesForFrames(qint32(clip.frames)));
        QVERIFY(bool(window->clipAround(0).failure));
    }

    // Closing the window while the levels are read stops the reading: no
    // levels arrive, none are cached, and the window is gone.
    void closingStopsTheReading()
    {
        const QString longFile = m_dir.filePath("Long.flac");
        QVERIFY(fixtures::makeTone(longFile, 1200.0));
        QPointer<QWidget> window = showCutPreview(nullptr, longFile, 300, {});
        QVERIFY(window);
        auto *preview = qobject_cast<CutPreviewWindow *>(window.data());
        QVERIFY(preview->levelsJob()->isRunning());
        QVERIFY(preview->progressLine()->isVisible());
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!LevelsCache::shared().find(longFile));
    }

    // While the levels are read, a progress report repaints the progress
    // line, never the whole waveform area: the window stays free to answer.
    void progressRepaintsTheLineOnly()
    {
        const QString longFile = m_dir.filePath("Long.flac");
        if (!QFile::exists(longFile))
            QVERIFY(fixtures::makeTone(longFile, 1200.0));
        LevelsCache cache;
        CutPreviewWindow window(longFile, 300, {}, &cache, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        PaintCounter waveform(window.waveform()), line(window.progressLine());
        int reports = 0;
        for (; reports < 20 && !window.levels(); ++reports) {
            Q_EMIT window.levelsJob()->progressChanged(reports / 100.0);
            QCoreApplication::processEvents();
        }
        if (window.levels())
            QSKIP("the levels came in before the reports were all heard");
        QCOMPARE(window.progressLine()->value(), reports - 1);
        QVERIFY2(line.paints >= reports / 2, qPrintable(QString::number(line.paints)));
        QCOMPARE(waveform.paints, 0);
    }

    // Space and Ctrl+P on a selected row ask for its preview; neither without one.
    void listKeysAskForThePreview_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier);
    }
    void listKeysAskForThePreview()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ListFixture f;
        f.list.addPaths({"/m/a.flac", "/m/b.flac"});
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy asked(&f.view, &FileListView::previewRequested);
        f.view.selectionModel()->clearSelection();
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(asked.count(), 0);
        f.view.selectionModel()->setCurrentIndex(f.list.index(1, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), QString("/m/b.flac"));
    }

    // The right-click menu offers the preview first, the window's own entries after it.
    void listMenuOffersThePreview()
    {
        ListFixture f;
        f.list.addPaths({"/m/a.flac"});
        QCOMPARE(f.view.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(!f.view.actions().isEmpty());
        QAction *preview = f.view.actions().first();
        QCOMPARE(preview->text(), QString("Preview Cuts"));
        QSignalSpy asked(&f.view, &FileListView::previewRequested);
        preview->trigger();
        QCOMPARE(asked.count(), 0); // no row selected
        f.view.selectionModel()->setCurrentIndex(f.list.index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        preview->trigger();
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_MAIN(TestCutPreviewWindow)
#include "test_cut_preview_window.moc"
