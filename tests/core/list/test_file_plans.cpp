// SPDX-License-Identifier: GPL-3.0-or-later
// Every row of the list has a plan: the window's options until the user
// gives the file one of its own, kept with the file until it is reset.

#include "core/list/file_list.h"
#include "core/run/file_plan.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::FilePlan)

namespace {

FilePlan every(qint64 seconds)
{
    return windowPlan(seconds, FlacPlanOptions());
}

// One plan of each kind a file can have of its own.
FilePlan planOfKind(PlanKind kind)
{
    FilePlan plan = every(300);
    switch (kind) {
    case PlanKind::Interval:
        plan.intervalSeconds = 90;
        break;
    case PlanKind::EqualParts:
        plan.options.parts = 4;
        break;
    case PlanKind::Pauses:
        plan.options.kind = FlacPlanKind::AtPauses;
        plan.options.pause.minimumNs = 2000000000;
        break;
    case PlanKind::CueSheet:
        plan.options.kind = FlacPlanKind::CueTracks;
        break;
    case PlanKind::GivenTimes:
        plan = plan.cutAt({1500000000, 61000000000}, false);
        break;
    case PlanKind::ByHand:
        plan = plan.cutAt({1500000000, 2000000000, 3000000000}, true);
        plan.options.pieceTitles = {QStringLiteral("Intro"), {}, {}, {}};
        plan.options.pieceNames = {QStringLiteral("Intro.flac"), {}, {}, {}};
        break;
    }
    return plan;
}

} // namespace

class TestFilePlans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the "Cut" column says of each kind of plan.
    void cutTexts_data()
    {
        QTest::addColumn<FilePlan>("plan");
        QTest::addColumn<int>("cueTracks");
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("interval") << every(300) << -1 << PlanKind::Interval << "every 5:00";
        QTest::newRow("hours") << every(5400) << -1 << PlanKind::Interval << "every 1:30:00";
        QTest::newRow("asked") << every(0) << -1 << PlanKind::Interval << "every X (asked)";
        QTest::newRow("parts") << planOfKind(PlanKind::EqualParts) << -1 << PlanKind::EqualParts
                               << "4 equal parts";
        QTest::newRow("pauses") << planOfKind(PlanKind::Pauses) << -1 << PlanKind::Pauses
                                << "pauses of 2 s";
        FilePlan shortPauses = planOfKind(PlanKind::Pauses);
        shortPauses.options.pause.minimumNs = 500000000;
        QTest::newRow("short pauses") << shortPauses << -1 << PlanKind::Pauses << "pauses of 0.5 s";
        QTest::newRow("cue, not yet read")
            << planOfKind(PlanKind::CueSheet) << -1 << PlanKind::CueSheet << "its cue tracks";
        QTest::newRow("cue") << planOfKind(PlanKind::CueSheet) << 12 << PlanKind::CueSheet
                             << "12 cue tracks";
        QTest::newRow("one track")
            << planOfKind(PlanKind::CueSheet) << 1 << PlanKind::CueSheet << "1 cue track";
        // A file without a sheet is cut by the interval.
        QTest::newRow("no sheet") << planOfKind(PlanKind::CueSheet) << 0 << PlanKind::CueSheet
                                  << "every 5:00";
        QTest::newRow("given") << planOfKind(PlanKind::GivenTimes) << -1 << PlanKind::GivenTimes
                               << "cut at 2 given times";
        QTest::newRow("by hand") << planOfKind(PlanKind::ByHand) << -1 << PlanKind::ByHand
                                 << "3 cuts set by hand";
        QTest::newRow("one by hand") << every(300).cutAt({1000000000}, true) << -1
                                     << PlanKind::ByHand << "1 cut set by hand";
    }
    void cutTexts()
    {
        QFETCH(FilePlan, plan);
        QFETCH(int, cueTracks);
        QFETCH(PlanKind, kind);
        QFETCH(QString, text);
        QCOMPARE(plan.kind(), kind);
        QCOMPARE(planCutText(plan, cueTracks), text);
    }

    // Cut at given times: what would move the cuts or count the pieces
    // otherwise goes; names, numbering and titles set by hand stay.
    void cutAtKeepsTheNaming()
    {
        FilePlan plan = planOfKind(PlanKind::EqualParts);
        plan.options.snapSeconds = 2;
        plan.options.number = true;
        plan.options.namePattern = QStringLiteral("{n} - x");
        plan.options.pieceTitles = {QStringLiteral("First"), {}};
        const FilePlan cut = plan.cutAt({5000000000}, true);
        QCOMPARE(cut.options.kind, FlacPlanKind::AtTimes);
        QCOMPARE(cut.options.cutTimesNs, std::vector<qint64>{5000000000});
        QCOMPARE(cut.options.parts, qint64(0));
        QCOMPARE(cut.options.snapSeconds, qint64(0));
        QVERIFY(cut.options.number);
        QCOMPARE(cut.options.namePattern, plan.options.namePattern);
        QCOMPARE(cut.options.pieceTitles, plan.options.pieceTitles);
        QVERIFY(plan.cutAt({}, true) == plan);
        QVERIFY(cut != plan);
    }

    // A row's own plan of each kind: set, kept apart from the window's
    // options, moved with its file, and reset.
    void rowPlanAndReset_data()
    {
        QTest::addColumn<PlanKind>("kind");
        for (const PlanKind kind : {PlanKind::Interval, PlanKind::EqualParts, PlanKind::Pauses,
                                    PlanKind::CueSheet, PlanKind::GivenTimes, PlanKind::ByHand})
            QTest::newRow(qPrintable(planCutText(planOfKind(kind)))) << kind;
    }
    void rowPlanAndReset()
    {
        QFETCH(PlanKind, kind);
        FileList list;
        QSignalSpy changed(&list, &FileList::planChanged);
        list.setDefaultPlan(every(300));
        list.addPaths({"/m/a.flac", "/m/b.flac", "/m/c.flac"});
        const FilePlan own = planOfKind(kind);
        list.setRowPlan(1, own);
        QVERIFY(list.hasOwnPlan(1));
        QCOMPARE(list.planOfRow(1), own.owned());
        QCOMPARE(list.planOfRow(1).kind(), kind);
        QVERIFY(list.ownPlanAt(2) == std::optional<FilePlan>(own.owned()));
        for (const int row : {0, 2}) {
            QVERIFY(!list.hasOwnPlan(row));
            QCOMPARE(list.planOfRow(row), every(300));
            QVERIFY(!list.ownPlanAt(row + 1));
        }

        // The window's options change: only the rows that follow them follow.
        list.setDefaultPlan(every(120));
        QCOMPARE(list.planOfRow(0), every(120));
        QCOMPARE(list.planOfRow(1), own.owned());

        // A dragged row takes its plan along; a removed row takes it away.
        list.swapTexts(1, 2);
        QCOMPARE(list.pathAt(3), "/m/b.flac");
        QCOMPARE(list.planOfRow(2), own.owned());
        QVERIFY(!list.hasOwnPlan(1));
        list.removeAt(0);
        QCOMPARE(list.planOfRow(1), own.owned());

        list.resetRowPlan(1);
        QVERIFY(!list.hasOwnPlan(1));
        QCOMPARE(list.planOfRow(1), every(120));
        QVERIFY(!list.ownPlanAt(2));
        // The default, the row set, the default again (every row), the row reset.
        QList<int> told;
        for (const QList<QVariant> &signal : changed)
            told << signal.at(0).toInt();
        QCOMPARE(told, (QList<int>{-1, 1, -1, 1}));

        // Clearing the list forgets every plan: the same file added again
        // follows the window.
        list.setRowPlan(0, own);
        list.clear();
        list.add("/m/b.flac");
        QVERIFY(!list.hasOwnPlan(0));
    }

    // "Cut at These Times…" gives every row of the file the window's options
    // cut at those times; no times give the rows back to the window.
    void cutTimesOfAFile()
    {
        FileList list;
        FilePlan window = every(300);
        window.options.number = true;
        list.setDefaultPlan(window);
        list.addPaths({"/m/a.flac", "/m/b.flac", "/m/a.flac"});
        list.setCutTimes("/m/a.flac", {2000000000, 4000000000});
        QCOMPARE(list.cutTimes("/m/a.flac"), (std::vector<qint64>{2000000000, 4000000000}));
        for (const int row : {0, 2}) {
            QCOMPARE(list.planOfRow(row).kind(), PlanKind::GivenTimes);
            QVERIFY(list.planOfRow(row).options.number);
        }
        QVERIFY(!list.hasOwnPlan(1));
        QVERIFY(list.data(list.index(0), Qt::ToolTipRole)
                    .toString()
                    .startsWith("Cut at these times: 00:00:02, 00:00:04"));
        list.setCutTimes("/m/a.flac", {});
        QVERIFY(!list.hasOwnPlan(0) && !list.hasOwnPlan(2));
        QVERIFY(list.cutTimes("/m/a.flac").empty());
    }
};

QTEST_GUILESS_MAIN(TestFilePlans)
#include "test_file_plans.moc"
