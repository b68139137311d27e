// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts placed by hand: a cut held between its neighbours, added and removed
// with the names and titles kept where they belong, names refused, and the
// edited plan cut by the real planner at exactly the edited samples.

#include "core/flac/flac_cutter.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/preview/hand_cuts.h"

#include "audio_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;
using Samples = QList<quint64>;

namespace {

constexpr unsigned Rate = 44100;

// Pieces at 0, 10 s and 20 s of 30 s of audio.
HandCuts threePieces()
{
    CutPreview preview;
    preview.rate = Rate;
    preview.samples = 30 * Rate;
    for (qint64 k = 0; k < 3; ++k) {
        CutPreview::Piece piece;
        piece.number = k + 1;
        piece.start = quint64(k) * 10 * Rate;
        piece.title = QStringLiteral("T%1").arg(k + 1);
        preview.pieces.push_back(piece);
    }
    return HandCuts::fromPreview(preview, true);
}

Samples startsOf(const HandCuts &cuts)
{
    return Samples(cuts.starts().cbegin(), cuts.starts().cend());
}

} // namespace

class TestHandCuts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Each edit on pieces at 0, 10 s, 20 s of 30 s; the cut's room ends one
    // sample short of each neighbour, so that no piece is ever empty.
    void edits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<quint64>("sample");
        QTest::addColumn<Samples>("starts");
        QTest::addColumn<QStringList>("titles");
        const QStringList kept{"T1", "T2", "T3"};
        QTest::newRow("move within its room") << "move" << qint64(2) << quint64(12 * Rate)
                                              << Samples{0, 12 * Rate, 20 * Rate} << kept;
        QTest::newRow("move pushed against the next cut")
            << "move" << qint64(2) << quint64(25 * Rate) << Samples{0, 20 * Rate - 1, 20 * Rate}
            << kept;
        QTest::newRow("move pushed against the start")
            << "move" << qint64(2) << quint64(0) << Samples{0, 1, 20 * Rate} << kept;
        QTest::newRow("last cut pushed against the end")
            << "move" << qint64(3) << quint64(99 * Rate) << Samples{0, 10 * Rate, 30 * Rate - 1}
            << kept;
        QTest::newRow("the first piece's start does not move")
            << "move" << qint64(1) << quint64(5 * Rate) << Samples{0, 10 * Rate, 20 * Rate} << kept;
        QTest::newRow("add inside a piece: the new part has no title")
            << "add" << qint64(0) << quint64(15 * Rate)
            << Samples{0, 10 * Rate, 15 * Rate, 20 * Rate} << QStringList{"T1", "T2", "", "T3"};
        QTest::newRow("add on a cut: nothing")
            << "add" << qint64(0) << quint64(10 * Rate) << Samples{0, 10 * Rate, 20 * Rate} << kept;
        QTest::newRow("add at the start or past the end: nothing")
            << "add" << qint64(0) << quint64(30 * Rate) << Samples{0, 10 * Rate, 20 * Rate} << kept;
        QTest::newRow("remove: the piece before keeps its title")
            << "remove" << qint64(2) << quint64(0) << Samples{0, 20 * Rate}
            << QStringList{"T1", "T3"};
        QTest::newRow("the first piece cannot be removed")
            << "remove" << qint64(1) << quint64(0) << Samples{0, 10 * Rate, 20 * Rate} << kept;
    }
    void edits()
    {
        QFETCH(QString, edit);
        QFETCH(qint64, piece);
        QFETCH(quint64, sample);
        QFETCH(Samples, starts);
        QFETCH(QStringList, titles);
        HandCuts cuts = threePieces();
        if (edit == "move")
            cuts.moveCut(piece, sample);
        else if (edit == "add")
            cuts.addCut(sample);
        else
            cuts.removeCut(piece);
        QCOMPARE(startsOf(cuts), starts);
        QCOMPARE(QStringList(cuts.titles().cbegin(), cuts.titles().cend()), titles);
    }

    void namesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a slash")
            << "a/b.flac"
            << "\"a/b.flac\" cannot be a file name: leave out / \\ : * ? \" < > "
               "| and control characters";
        QTest::newRow("a colon")
            << "a:b.flac"
            << "\"a:b.flac\" cannot be a file name: leave out / \\ : * ? \" < > "
               "| and control characters";
        QTest::newRow("dot dot") << ".."
                                 << "\"..\" cannot be a file name: leave out / \\ : * ? \" < > | "
                                    "and control characters";
        QTest::newRow("another piece's name") << "c.flac"
                                              << "piece 3 is named \"c.flac\" already";
        QTest::newRow("its own name again") << "b.flac"
                                            << "";
        QTest::newRow("a new name") << "Solo.flac"
                                    << "";
        QTest::newRow("empty: back to the plan's") << ""
                                                   << "";
    }
    void namesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(threePieces().nameProblem(2, name, {"a.flac", "b.flac", "c.flac"}), problem);
    }

    // The edited plan as the cutter plans it: the starts are the samples
    // placed, the typed name and titles are the pieces'.
    void plannedAsEdited()
    {
        const QString input = m_dir.filePath("tone.flac");
        QVERIFY(fixtures::makeTone(input, 3.0));
        FlacCutRequest request;
        request.inputPath = input;
        request.intervalSeconds = 1;
        request.piecePath = [this](qint64 n) {
            return m_dir.filePath(QStringLiteral("tone-%1.flac").arg(n));
        };
        const FlacCutPlan equal = planFlacCut(request, nullptr);
        QCOMPARE(equal.count(), 3);
        CutPreview preview;
        preview.rate = equal.info.sampleRate;
        preview.samples = equal.samples;
        for (qint64 k = 0; k < 3; ++k)
            preview.pieces.push_back(CutPreview::Piece{
                k + 1, equal.plan.pieceStart(k), equal.plan.pieceStart(k), 0, {}, {}});
        HandCuts cuts = HandCuts::fromPreview(preview, false);
        const unsigned rate = preview.rate;
        // Odd samples, not on any millisecond.
        cuts.moveCut(2, rate / 2 + 7);
        QCOMPARE(cuts.addCut(2 * rate + 333), 4);
        cuts.setName(1, "Opening.flac");
        cuts.setTitle(4, "Coda");
        request.options = cuts.appliedTo(request.options);
        const FlacCutPlan edited = planFlacCut(request, nullptr);
        QVERIFY2(!edited.failure, qPrintable(edited.failure.text));
        QCOMPARE(Samples(edited.plan.starts().cbegin(), edited.plan.starts().cend()),
                 startsOf(cuts));
        QCOMPARE(edited.paths.front(), m_dir.filePath("Opening.flac"));
        QCOMPARE(edited.paths.at(1), m_dir.filePath("tone-2.flac"));
        QCOMPARE(edited.pieceTexts.size(), std::size_t(4));
        QCOMPARE(edited.pieceTexts.at(3).title, QStringLiteral("Coda"));
        // A typed name the plan also gives another piece fails the plan.
        cuts.setName(1, "tone-2.flac");
        request.options = cuts.appliedTo(request.options);
        QCOMPARE(planFlacCut(request, nullptr).failure.kind, FailureKind::Naming);
    }

    // Shift on a drag: the quietest moment near the pointer, within the
    // cut's room, from the levels already read.
    void quietestNearby()
    {
        const QString input = m_dir.filePath("gap.flac");
        // A tone with a pause from 1.0 s to 1.2 s.
        QVERIFY(
            fixtures::ffmpeg({"-f", "lavfi", "-i",
                              "aevalsrc=0.5*sin(2*PI*440*t)*(1-between(t\\,1.0\\,1.2)):s=44100:d=3",
                              "-sample_fmt", "s16", input}));
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        const quint64 at = quietestNear(levels, Rate * 8 / 10, Rate / 2, 1, 3 * Rate - 1);
        QVERIFY2(at > Rate && at < Rate * 12 / 10, qPrintable(QString::number(at)));
        // Held inside the room even where the pause lies beyond it.
        QVERIFY(quietestNear(levels, Rate * 8 / 10, Rate / 2, 1, Rate * 9 / 10) <= Rate * 9 / 10);
    }
};

QTEST_GUILESS_MAIN(TestHandCuts)
#include "test_hand_cuts.moc"
