// SPDX-License-Identifier: GPL-3.0-or-later
// Split > Cut at These Times…: the selected file gets times of its own,
// which its row shows, and the run and Preview Cuts cut it there, exactly, in
// both ways of cutting.

#include "split_window.h"

#include "flac_fixtures.h"
#include "gui/preview/cut_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

using namespace tessaline;
using namespace tessaline::test;

namespace {

void select(Window &window, int row)
{
    window.form.fileListView->selectionModel()->select(window.form.fileList()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
}

QString tip(Window &window, int row)
{
    return window.form.fileList()
        ->data(window.form.fileList()->index(row, 0), Qt::ToolTipRole)
        .toString();
}

} // namespace

class TestCutAtTimes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_media;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_media.isValid());
        // 12 s at 44.1 kHz, and a second file cut as the run's plan says.
        QVERIFY(fixtures::makeTone(m_media.filePath("tone.flac"), 12));
        QVERIFY(fixtures::makeTone(m_media.filePath("other.flac"), 7));
        QVERIFY(fixtures::makeTone(m_media.filePath("tone.wav"), 3));
    }
    void init() { forgetSettings(); }

    // In the Split menu under Preview Cuts, and in the list's right-click menu.
    void inBothMenus()
    {
        Window window;
        QAction *action = window.form.cutAtTimesAction;
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Cut at These Times…"));
        const QList<QAction *> split = window.form.splitMenu->actions();
        QCOMPARE(split.indexOf(action), split.indexOf(window.form.previewCutsAction) + 1);
        QVERIFY(window.form.fileListView->actions().contains(action));
        // Nothing selected: nothing asked.
        window.add(m_media.filePath("tone.flac"));
        window.form.fileListView->clearSelection();
        action->trigger();
        QCOMPARE(window.time.prompts, QStringList());
    }

    // Times that cannot be used are said and asked for again with what was
    // typed; the box shows the file's length; the row shows the times.
    void asksUntilTheTimesCanBeUsed()
    {
        Window window;
        window.add(m_media.filePath("tone.flac"));
        select(window, 0);
        window.time.replies = {QString("3:7x"), QString("5, 0:12"), QString("8 0:03.5,8")};
        window.form.cutAtTimesAction->trigger();
        QCOMPARE(window.time.titles.size(), 3);
        QCOMPARE(window.time.titles.first(), QString("Cut at These Times - tone.flac"));
        QVERIFY2(window.time.prompts.first().startsWith("Its audio lasts 00:00:12."),
                 qPrintable(window.time.prompts.first()));
        QCOMPARE(window.time.defaults, QStringList({"", "3:7x", "5, 0:12"}));
        QCOMPARE(window.fakes.messages.informations,
                 QStringList({"These times cannot be used: \"3:7x\" is not a time: give "
                              "minutes:seconds (3:15), hours:minutes:seconds (1:02:03.500) or "
                              "seconds (195).",
                              "These times cannot be used: the time 00:00:12 is not before the "
                              "end of its audio (00:00:12)."}));
        QCOMPARE(tip(window, 0), QString("Cut at these times: 00:00:03.500, 00:00:08"));

        // Asked again, the box offers the times; a cancel keeps them, an
        // empty answer gives the file back to the run's plan.
        window.time.replies = {std::nullopt};
        window.form.cutAtTimesAction->trigger();
        QCOMPARE(window.time.defaults.last(), QString("00:00:03.500, 00:00:08"));
        QCOMPARE(tip(window, 0), QString("Cut at these times: 00:00:03.500, 00:00:08"));
        window.time.replies = {QString("")};
        window.form.cutAtTimesAction->trigger();
        QCOMPARE(tip(window, 0), QString());
    }

    void otherAudioIsRefused()
    {
        Window window;
        window.add(m_media.filePath("tone.wav"));
        select(window, 0);
        window.form.cutAtTimesAction->trigger();
        QCOMPARE(window.time.prompts, QStringList());
        QCOMPARE(window.fakes.messages.informations.size(), 1);
        QVERIFY(window.fakes.messages.informations.first().endsWith(
            "tone.wav is not a FLAC file: cutting at given times applies to FLAC files only."));
    }

    // The run cuts the file at its times, to the sample, with no interval
    // asked for it; the next file follows the menu's interval.
    void theRunCutsThere_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("encoded") << false;
        QTest::newRow("copied") << true;
    }
    void theRunCutsThere()
    {
        QFETCH(bool, copy);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("other.flac"));
        select(window, 0);
        window.time.replies = {QString("0:08, 3.5")};
        window.form.cutAtTimesAction->trigger();
        window.form.losslessCopyAction->setChecked(copy);
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X": asked for other.flac
        window.time.replies = {QString("0:05")};
        window.form.outputFolderEdit->setText(out.path());

        // Preview Cuts plans the same cuts.
        window.form.previewCutsAction->trigger();
        CutPreviewWindow *preview = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<CutPreviewWindow *>(widget))
                preview = found;
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->preview().pieces.size() == 3, 30000);
        QCOMPARE(preview->preview().pieces[1].start, quint64(154350));
        QCOMPARE(preview->preview().pieces[2].start, quint64(352800));
        delete preview;

        window.press();
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
        QCOMPARE(window.time.titles.size(), 2); // the times, then other.flac's interval
        QCOMPARE(fixtures::filesIn(out.path()),
                 QStringList({"other-0001.flac", "other-0002.flac", "tone-0001.flac",
                              "tone-0002.flac", "tone-0003.flac"}));
        const fixtures::Decoded input = fixtures::decodeFlac(m_media.filePath("tone.flac"));
        std::vector<FLAC__int32> joined;
        QList<quint64> lengths;
        for (const char *name : {"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"}) {
            const fixtures::Decoded piece = fixtures::decodeFlac(out.filePath(name));
            QVERIFY(piece.ok && piece.md5Ok);
            lengths << piece.length();
            joined.insert(joined.end(), piece.samples.cbegin(), piece.samples.cend());
        }
        QCOMPARE(lengths, (QList<quint64>{154350, 198450, 176400}));
        QVERIFY(joined == input.samples);
    }
};

QTEST_MAIN(TestCutAtTimes)
#include "test_cut_at_times.moc"
