// SPDX-License-Identifier: GPL-3.0-or-later
// Each file's plan in the window: the preview's option row edits the file's
// own plan, which the list's row shows and the run cuts; "Use the Window's
// Options" (the row's menu, the preview) and "Use for Every File".

#include "split_window.h"

#include "core/list/list_columns.h"
#include "flac_fixtures.h"
#include "gui/preview/cut_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace tessaline;
using namespace tessaline::test;

namespace {

void select(Window &window, int row)
{
    window.form.fileListView->selectionModel()->select(window.form.fileList()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
}

QString cell(Window &window, int row, int column)
{
    FileList *list = window.form.fileList();
    return list->data(list->index(row, column), Qt::DisplayRole).toString();
}

// The preview of the selected row, its levels in and its plan drawn.
CutPreviewWindow *openPreview(Window &window)
{
    window.form.previewCutsAction->trigger();
    CutPreviewWindow *preview = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<CutPreviewWindow *>(widget); found && found->isVisible())
            preview = found;
    if (!preview || !QTest::qWaitFor([&] { return !preview->preview().pieces.empty(); }, 30000))
        return nullptr;
    return preview;
}

QSpinBox *partsBox(CutPreviewWindow *preview)
{
    // The option row's spin boxes in order: parts, move within, shortest last.
    const QList<QSpinBox *> boxes = preview->findChildren<QSpinBox *>();
    return boxes.isEmpty() ? nullptr : boxes.first();
}

} // namespace

class TestWindowPlans : public QObject
{
    Q_OBJECT

    QTemporaryDir m_media;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixtures::makeTone(m_media.filePath("tone.flac"), 12));
        QVERIFY(fixtures::makeTone(m_media.filePath("other.flac"), 7));
    }
    void init() { forgetSettings(); }

    // An edit in the preview is the file's own plan: its row says so, the
    // other row keeps the window's options, and the run cuts each so.
    void previewEditIsTheFilesPlan()
    {
        QTemporaryDir out;
        Window window;
        window.form.intervalMenu->setCurrentIndex(0); // " Split Every 0:05"
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("other.flac"));
        window.form.outputFolderEdit->setText(out.path());
        QCOMPARE(cell(window, 0, CutColumn), "every 0:05");
        select(window, 0);
        QVERIFY(!window.form.useWindowOptionsAction->isEnabled());

        CutPreviewWindow *preview = openPreview(window);
        QVERIFY(preview);
        QVERIFY(!preview->windowOptionsButton()->isEnabled());
        partsBox(preview)->setValue(4);
        QTRY_COMPARE(preview->preview().pieces.size(), std::size_t(4));
        QVERIFY(window.form.fileList()->hasOwnPlan(0));
        QVERIFY(!window.form.fileList()->hasOwnPlan(1));
        QCOMPARE(cell(window, 0, CutColumn), "4 equal parts");
        QCOMPARE(cell(window, 1, CutColumn), "every 0:05");
        QVERIFY(preview->windowOptionsButton()->isEnabled());
        QVERIFY(window.form.useWindowOptionsAction->isEnabled());
        // The preview counted the samples: the length is that now.
        QTRY_COMPARE(window.form.fileList()
                         ->data(window.form.fileList()->index(0, LengthColumn), Qt::ToolTipRole)
                         .toString(),
                     QString("Counted from the audio's frames"));
        delete preview;

        window.press();
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
        QCOMPARE(fixtures::filesIn(out.path()),
                 QStringList({"other-0001.flac", "other-0002.flac", "tone-0001.flac",
                              "tone-0002.flac", "tone-0003.flac", "tone-0004.flac"}));
        QCOMPARE(fixtures::decodeFlac(out.filePath("tone-0001.flac")).length(), quint64(132300));
        QCOMPARE(cell(window, 0, ResultColumn), "4 of 4 written");
        QCOMPARE(cell(window, 1, ResultColumn), "2 of 2 written");
    }

    // Both resets give the file back to the window's options.
    void resetsToTheWindowsOptions_data()
    {
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("row's menu") << false;
        QTest::newRow("preview") << true;
    }
    void resetsToTheWindowsOptions()
    {
        QFETCH(bool, fromPreview);
        Window window;
        window.form.intervalMenu->setCurrentIndex(0);
        window.add(m_media.filePath("tone.flac"));
        select(window, 0);
        CutPreviewWindow *preview = openPreview(window);
        QVERIFY(preview);
        partsBox(preview)->setValue(3);
        QVERIFY(window.form.fileList()->hasOwnPlan(0));
        if (fromPreview) {
            preview->windowOptionsButton()->click();
            // The preview draws the window's options again.
            QTRY_COMPARE(preview->preview().pieces.size(), std::size_t(3));
            QCOMPARE(partsBox(preview)->value(), 0);
            QVERIFY(!preview->windowOptionsButton()->isEnabled());
        } else {
            window.form.useWindowOptionsAction->trigger();
        }
        QVERIFY(!window.form.fileList()->hasOwnPlan(0));
        QVERIFY(!window.form.useWindowOptionsAction->isEnabled());
        QCOMPARE(cell(window, 0, CutColumn), "every 0:05");
        delete preview;
    }

    // "Use for Every File": every row takes the option row's settings.
    void optionsForEveryFile()
    {
        Window window;
        window.form.intervalMenu->setCurrentIndex(0);
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("other.flac"));
        select(window, 1);
        CutPreviewWindow *preview = openPreview(window);
        QVERIFY(preview);
        partsBox(preview)->setValue(2);
        preview->everyFileButton()->click();
        for (const int row : {0, 1})
            QCOMPARE(cell(window, row, CutColumn), "2 equal parts");
        delete preview;
    }
};

QTEST_MAIN(TestWindowPlans)
#include "test_window_plans.moc"
