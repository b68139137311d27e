// SPDX-License-Identifier: GPL-3.0-or-later
// The run cuts each row by its own plan, exactly where the preview draws the
// cuts: for every kind of plan, the pieces a real run writes start, last,
// are named and titled as the preview's plan of the same row says.

#include "core/list/file_list.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/run/file_plan.h"
#include "core/run/split_job.h"
#include "core/tools/duration_probe.h"

#include "flac_fixtures.h"
#include "recording_sink.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::FilePlan)

namespace {

constexpr unsigned Rate = 44100;

// 12 s of stereo: a tone that pauses for 0.4 s every 1.3 s, so that pauses
// and moved cuts fall away from the interval's places.
bool makeSpeech(const QString &path)
{
    return fixtures::ffmpeg({"-f", "lavfi", "-i",
                             "aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1.3)\\,0.4):s=44100:d=12",
                             "-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Talk", path});
}

qint64 nsAt(quint64 sample)
{
    return qint64(sample * 1000000000 / Rate);
}

struct Written
{
    int file = 0; // from 0, in the run's order
    qint64 number = 0;
    QString path;
    quint64 length = 0;
    QString title;
};

// A real run over `list` (every 2 s for rows without a plan of their own).
QList<Written> runList(const FileList &list, const QString &out, SplitResult *result)
{
    RecordingSink messages;
    RecordingBar bar;
    RecordingPointer pointer;
    SplitJobIo io;
    io.files = &list;
    io.interval = [] { return SplitInterval::every(2); };
    io.outputFolder = [out] { return out; };
    io.askTime = [](const QString &, const QString &) { return std::optional<QString>(); };
    io.progress = &bar;
    io.messages = &messages;
    io.pointer = &pointer;
    io.showClosingMessage = false;
    QList<Written> written;
    QStringList inputs;
    io.pieceFinished = [&](const QString &input, qint64 number, const QString &path,
                           const QString &reason) {
        if (!inputs.contains(input))
            inputs << input;
        if (reason.isEmpty())
            written.append({int(inputs.indexOf(input)), number, path, 0, QString()});
    };
    SplitJob job(io);
    *result = job.run();
    // Pieces end in any order: the encoders work side by side.
    std::sort(written.begin(), written.end(), [](const Written &a, const Written &b) {
        return std::make_pair(a.file, a.number) < std::make_pair(b.file, b.number);
    });
    for (Written &piece : written) {
        piece.length = fixtures::decodeFlac(piece.path).length();
        piece.title = fixtures::titleTag(piece.path);
    }
    return written;
}

} // namespace

class TestPlanRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_speech;
    QString m_album; // the same audio with a cue sheet beside it

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        m_speech = m_dir.filePath("Speech.flac");
        QVERIFY(makeSpeech(m_speech));
        m_album = m_dir.filePath("Album.flac");
        QVERIFY(QFile::copy(m_speech, m_album));
        QVERIFY(fixtures::writeAll(m_dir.filePath("Album.cue"),
                                   "FILE \"Album.wav\" WAVE\n"
                                   "TRACK 01 AUDIO\nTITLE \"Hello\"\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nTITLE \"World\"\nINDEX 01 00:04:50\n"
                                   "TRACK 03 AUDIO\nTITLE \"Again\"\nINDEX 01 00:09:12\n"));
    }

    void drawnIsWritten_data()
    {
        QTest::addColumn<bool>("album");
        QTest::addColumn<FilePlan>("plan");
        QTest::addColumn<int>("pieces");
        const FilePlan base = windowPlan(5, FlacPlanOptions());
        QTest::newRow("interval") << false << base << 3;
        FilePlan moved = base;
        moved.intervalSeconds = 3;
        moved.options.snapSeconds = 1;
        QTest::newRow("interval, cuts moved into quiet") << false << moved << 4;
        FilePlan parts = base;
        parts.options.parts = 5;
        parts.options.number = true;
        QTest::newRow("equal parts, numbered") << false << parts << 5;
        FilePlan pauses = base;
        pauses.options.kind = FlacPlanKind::AtPauses;
        pauses.options.pause.minimumNs = 300000000;
        pauses.options.pause.thresholdDb = -40;
        QTest::newRow("pauses") << false << pauses << 9;
        FilePlan cue = base;
        cue.options.kind = FlacPlanKind::CueTracks;
        QTest::newRow("cue tracks") << true << cue << 3;
        QTest::newRow("given times") << false << base.cutAt({1500000000, 7250000000}, false) << 3;
        // Cuts placed on samples by hand, a name and a title set by hand
        // over numbered pieces.
        FilePlan hand = base.cutAt({nsAt(12345), nsAt(300001), nsAt(300002)}, true);
        hand.options.number = true;
        hand.options.pieceTitles = {QStringLiteral("Opening"), {}, {}, {}};
        hand.options.pieceNames = {{}, QStringLiteral("Middle part.flac"), {}, {}};
        QTest::newRow("by hand, labelled") << false << hand << 4;
    }
    void drawnIsWritten()
    {
        QFETCH(bool, album);
        QFETCH(FilePlan, plan);
        QFETCH(int, pieces);
        const QString input = album ? m_album : m_speech;
        const QString out = m_dir.filePath(QString("out-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(out));

        FileList list;
        list.add(input);
        list.setRowPlan(0, plan);
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        const CutPreview drawn = planFileCuts(levels, input, list.planOfRow(0), out);
        QVERIFY2(!drawn.failure, qPrintable(drawn.failure.text));
        QCOMPARE(int(drawn.pieces.size()), pieces);

        SplitResult result;
        const QList<Written> written = runList(list, out, &result);
        QCOMPARE(result.outcome, SplitResult::Outcome::Done);
        QCOMPARE(written.size(), drawn.pieces.size());
        quint64 at = 0;
        for (std::size_t k = 0; k < drawn.pieces.size(); ++k) {
            const CutPreview::Piece &piece = drawn.pieces[k];
            const Written &made = written[qsizetype(k)];
            QCOMPARE(piece.start, at);
            QCOMPARE(made.length, piece.length);
            QCOMPARE(made.path, piece.path);
            QCOMPARE(made.title, piece.title.isEmpty() ? QStringLiteral("Talk") : piece.title);
            at += made.length;
        }
        QCOMPARE(at, quint64(12 * Rate));
    }

    // What the user set by hand reaches the pieces: the cut on its sample,
    // the title and the name as typed, the other piece numbered.
    void handLabelsReachThePieces()
    {
        const QString out = m_dir.filePath("out-labels");
        QVERIFY(QDir().mkpath(out));
        FilePlan hand = windowPlan(5, FlacPlanOptions()).cutAt({nsAt(12345)}, true);
        hand.options.number = true;
        hand.options.pieceTitles = {QStringLiteral("Opening"), {}};
        hand.options.pieceNames = {QStringLiteral("Start.flac"), {}};
        FileList list;
        list.add(m_speech);
        list.setRowPlan(0, hand);
        SplitResult result;
        const QList<Written> written = runList(list, out, &result);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0].path, out + "/Start.flac");
        QCOMPARE(written[0].length, quint64(12345));
        QCOMPARE(written[0].title, QStringLiteral("Opening"));
        QCOMPARE(written[1].title, QStringLiteral("Talk (2/2)"));
    }

    // Rows without a plan of their own follow the run's options; a row with
    // one is cut by it, whatever the run's options say.
    void eachRowByItsPlan()
    {
        const QString out = m_dir.filePath("out-rows");
        QVERIFY(QDir().mkpath(out));
        const QString second = m_dir.filePath("Second.flac");
        QVERIFY(QFile::copy(m_speech, second));
        FileList list;
        list.addPaths({m_speech, second});
        FilePlan parts = windowPlan(5, FlacPlanOptions());
        parts.options.parts = 2;
        list.setRowPlan(1, parts);
        SplitResult result;
        const QList<Written> written = runList(list, out, &result);
        QCOMPARE(result.outcome, SplitResult::Outcome::Done);
        QCOMPARE(written.size(), 6 + 2); // every 2 s, then two halves
        QCOMPARE(written[0].length, quint64(2 * Rate));
        QCOMPARE(written[6].length, quint64(6 * Rate));
        QVERIFY(QFile::remove(second));
    }
};

QTEST_GUILESS_MAIN(TestPlanRun)
#include "test_plan_run.moc"
