// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split's options for FLAC files as a user types them: the dry
// run, JSON for scripts, and options refused before anything is written.

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSplitCliPlan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_out;

    using Result = tessaline::test::CliResult;

    Result run(const QStringList &arguments) const
    {
        return tessaline::test::runSplitCli(m_dir.path(), arguments);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // 10.5 s at 44.1 kHz: 463050 samples.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=10.5", "-metadata",
                                  "title=Talk", m_dir.filePath("talk.flac")}));
        QVERIFY(
            fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=2", m_dir.filePath("a.wav")}));
        m_out = m_dir.filePath("out");
    }

    void init()
    {
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void dryRunWritesNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("every") << QStringList{"--every", "0:04"}
                               << QStringList{"out/talk-0001.flac  start 00:00:00.000  length "
                                              "00:00:04.000 (176400 samples)",
                                              "out/talk-0002.flac  start 00:00:04.000  length "
                                              "00:00:04.000 (176400 samples)",
                                              "out/talk-0003.flac  start 00:00:08.000  length "
                                              "00:00:02.500 (110250 samples)"};
        QTest::newRow("parts, pattern")
            << QStringList{"--parts", "2", "--name", "{name} {n} of {count}"}
            << QStringList{"out/talk 1 of 2.flac  start 00:00:00.000  length 00:00:05.250 "
                           "(231525 samples)",
                           "out/talk 2 of 2.flac  start 00:00:05.250  length 00:00:05.250 "
                           "(231525 samples)"};
        QTest::newRow("every, min-last")
            << QStringList{"--every", "0:04", "--min-last", "3"}
            << QStringList{"out/talk-0001.flac  start 00:00:00.000  length 00:00:04.000 (176400 "
                           "samples)",
                           "out/talk-0002.flac  start 00:00:04.000  length 00:00:06.500 (286650 "
                           "samples)"};
    }
    void dryRunWritesNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, lines);
        const Result result =
            run(options + QStringList{"--dry-run", "--number", "--out", "out", "talk.flac"});
        QCOMPARE(result.code, 0);
        QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), lines);
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"a.wav", "talk.flac"}));
    }

    // The names of a file cut in more than 9999 pieces carry the count's
    // digits, so that the folder sorted by name lists the pieces in order.
    void manyPiecesSortInOrder_data()
    {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("9999") << "9999"
                              << "out/talk-0001.flac"
                              << "out/talk-9999.flac";
        QTest::newRow("10001") << "10001"
                               << "out/talk-00001.flac"
                               << "out/talk-10001.flac";
    }
    void manyPiecesSortInOrder()
    {
        QFETCH(QString, parts);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const Result result = run({"--dry-run", "--parts", parts, "--out", "out", "talk.flac"});
        QCOMPARE(result.code, 0);
        QStringList paths;
        for (const QString &line : result.out.split(u'\n', Qt::SkipEmptyParts))
            paths << line.section(QStringLiteral("  "), 0, 0);
        QCOMPARE(paths.size(), parts.toInt());
        QCOMPARE(paths.constFirst(), first);
        QCOMPARE(paths.constLast(), last);
        QStringList sorted = paths;
        sorted.sort();
        QVERIFY(sorted == paths);
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
    }

    void jsonPerPiece()
    {
        const Result result =
            run({"--parts", "3", "--json", "--jobs", "1", "--out", "out", "talk.flac"});
        QCOMPARE(result.code, 0);
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject piece = QJsonDocument::fromJson(lines[i].toUtf8()).object();
            QCOMPARE(piece.value("input").toString(), QString("talk.flac"));
            paths << piece.value("path").toString();
        }
        paths.sort();
        QCOMPARE(paths,
                 (QStringList{"out/talk-0001.flac", "out/talk-0002.flac", "out/talk-0003.flac"}));
        const QJsonObject summary = QJsonDocument::fromJson(lines[3].toUtf8()).object();
        QCOMPARE(summary.value("outcome").toString(), QString("done"));
        QCOMPARE(summary.value("piecesWritten").toInt(), 3);
        QCOMPARE(summary.value("piecesFailed").toInt(), 0);
        QCOMPARE(summary.value("checks").toArray().size(), 1);
        QCOMPARE(fixtures::filesIn(m_out).size(), 3);
    }

    // The frames of talk.flac hold 10.5 s whatever its header claims: the
    // dry run and the cut (both ways) plan 3 equal parts of them, say at the
    // end what the header claimed, and end with the same status.
    void plansFollowTheFrames_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said"); // on stdout for a cut, on stderr for a dry run
        const QString claims = "its header claims 00:00:02 (100000 samples) of audio, its frames "
                               "hold 00:00:10 (463050 samples)";
        const QString damaged = "Every piece was written, but 1 file did not decode cleanly";
        for (const QStringList &mode :
             {QStringList{"--dry-run"}, QStringList{"--jobs", "1"}, QStringList{"--copy"}}) {
            const QString name = mode.constFirst();
            QTest::addRow("header understates, %s", qPrintable(name))
                << "understates" << mode << 0 << claims;
            QTest::addRow("header overstates, %s", qPrintable(name))
                << "overstates" << mode << 1
                << (name == "--dry-run" ? "its header claims 00:01:45 (4630500 samples)" : damaged);
            QTest::addRow("cut short, %s", qPrintable(name))
                << "truncated" << mode << 1 << (name == "--dry-run" ? "cut short" : damaged);
        }
    }
    void plansFollowTheFrames()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, mode);
        QFETCH(int, code);
        QFETCH(QString, said);
        const QString input = m_dir.filePath("claims.flac");
        QFile::remove(input);
        QVERIFY(QFile::copy(m_dir.filePath("talk.flac"), input));
        if (header == "understates")
            QVERIFY(fixtures::setHeaderTotal(input, 100000));
        else if (header == "overstates")
            QVERIFY(fixtures::setHeaderTotal(input, 4630500));
        else
            QVERIFY(QFile::resize(input, QFileInfo(input).size() - 100));
        const Result result =
            run(mode + QStringList{"--parts", "3", "--out", "out", "claims.flac"});
        QCOMPARE(result.code, code);
        const bool dry = mode.contains("--dry-run");
        QVERIFY2((dry ? result.err : result.out).contains(said),
                 qPrintable(result.out + result.err));
        if (dry) {
            const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            QVERIFY2(
                lines[0].endsWith(header == "truncated" ? "(153600 samples)" : "(154350 samples)"),
                qPrintable(lines[0]));
            return;
        }
        const QStringList pieces = fixtures::filesIn(m_out);
        QCOMPARE(pieces.size(), 3);
        quint64 shortest = ~quint64(0), longest = 0;
        for (const QString &piece : pieces) {
            const quint64 length = fixtures::decodeFlac(m_out + u'/' + piece).length();
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        QVERIFY(longest - shortest <= 1);
    }

    // A piece already in the folder fails its file before any audio is read,
    // also one named from a cue sheet; the dry run finds it too and ends with
    // the same status.
    void piecesInTheWay_data()
    {
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QString>("inTheWay");
        const QStringList every{"--every", "0:04"};
        const QStringList cue{"--cue=sheets/talk.cue"};
        QTest::newRow("dry run") << QStringList{"--dry-run"} << every << "talk-0002.flac";
        QTest::newRow("cut") << QStringList{"--jobs", "1"} << every << "talk-0002.flac";
        QTest::newRow("copy") << QStringList{"--copy"} << every << "talk-0002.flac";
        QTest::newRow("dry run, named from a cue sheet")
            << QStringList{"--dry-run"} << cue << "02 - World.flac";
        QTest::newRow("cut, named from a cue sheet")
            << QStringList{"--jobs", "1"} << cue << "02 - World.flac";
        QTest::newRow("copy, named from a cue sheet")
            << QStringList{"--copy"} << cue << "02 - World.flac";
    }
    void piecesInTheWay()
    {
        QFETCH(QStringList, mode);
        QFETCH(QStringList, plan);
        QFETCH(QString, inTheWay);
        QVERIFY(QDir(m_dir.path()).mkpath("sheets"));
        QVERIFY(fixtures::writeAll(m_dir.filePath("sheets/talk.cue"),
                                   "FILE \"talk.flac\" WAVE\n"
                                   "TRACK 01 AUDIO\nTITLE \"Hello\"\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nTITLE \"World\"\nINDEX 01 00:04:00\n"
                                   "TRACK 03 AUDIO\nTITLE \"Again\"\nINDEX 01 00:08:00\n"));
        QFile old(m_out + u'/' + inTheWay);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        const Result result = run(mode + plan + QStringList{"--out", "out", "talk.flac"});
        QCOMPARE(result.code, 1);
        QVERIFY2(QString(result.out + result.err)
                     .contains("talk.flac: 1 of its 3 pieces is already in the output folder "
                               "(the first: " +
                               inTheWay + "); none was written and nothing was replaced"),
                 qPrintable(result.out + result.err));
        QCOMPARE(fixtures::filesIn(m_out), QStringList{inTheWay});
        QCOMPARE(fixtures::readAll(old.fileName()), QByteArray("kept"));
    }

    // A dry run shows names as everything else does: no control character
    // reaches the terminal, a line break in a name stays in its line, on
    // stdout and on stderr alike.
    void dryRunShowsNamesSafely_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // the start of stdout
        QTest::newRow("clear screen") << "x\x1b[2J.flac"
                                      << "out/x\\x1b[2J-0001.flac  start 00:00:00.000";
        QTest::newRow("line break") << "a\nb.flac"
                                    << "out/a\\x0ab-0001.flac  start 00:00:00.000";
        QTest::newRow("C1 control")
            << QStringLiteral("c\u009b2J.flac") << "out/c\\x9b2J-0001.flac  start 00:00:00.000";
    }
    void dryRunShowsNamesSafely()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QVERIFY(QFile::copy(m_dir.filePath("talk.flac"), m_dir.filePath(name)));
        const Result result = run({"--dry-run", "--every", "0:05", "--out", "out", name});
        // A second file that cannot be planned puts the name on stderr.
        const Result refused = run({"--dry-run", "--parts", "500000", "--out", "out", name});
        QVERIFY(QFile::remove(m_dir.filePath(name)));
        QCOMPARE(result.code, 0);
        QVERIFY2(result.out.startsWith(shown), qPrintable(result.out));
        QCOMPARE(result.out.count(u'\n'), 3);
        QCOMPARE(refused.code, 1);
        QCOMPARE(refused.err.count(u'\n'), 1);
        QVERIFY2(refused.err.startsWith("tessaline-split: " +
                                        shown.section('/', 1, 1).section("-0001", 0, 0)),
                 qPrintable(refused.err));
        for (const QString &text : {result.out, refused.err})
            for (const QChar c : text)
                QVERIFY2(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                                        !(c.unicode() >= 0x80 && c.unicode() < 0xa0)),
                         qPrintable(text));
    }

    // A list that never reached its reader is no success.
    void dryRunThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("text") << QStringList{};
        QTest::newRow("JSON") << QStringList{"--json"};
    }
    void dryRunThatCannotBeWrittenFails()
    {
        QFETCH(QStringList, options);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setStandardOutputFile("/dev/full");
        process.start(QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split"),
                      options + QStringList{"--dry-run", "--every", "0:01", "talk.flac"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
    }

    // JSON carries a name as it is (JSON escapes it), so that a piece's
    // "input" and the closing "checks" name the same file.
    void jsonCarriesRealNames()
    {
        const QString name = QStringLiteral("t\x1b[2J\nk.flac");
        QVERIFY(QFile::copy(m_dir.filePath("talk.flac"), m_dir.filePath(name)));
        const Result result = run({"--parts", "2", "--json", "--out", "out", name});
        QVERIFY(QFile::remove(m_dir.filePath(name)));
        QCOMPARE(result.code, 0);
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QJsonObject piece = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        QCOMPARE(piece.value("input").toString(), name);
        const QJsonObject summary = QJsonDocument::fromJson(lines[2].toUtf8()).object();
        const QJsonArray checks = summary.value("checks").toArray();
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks[0].toString(),
                 name + ": verified, its audio matches the MD5 in its header");
        // The raw bytes hold no control character: JSON escaped them.
        QVERIFY(!result.out.contains(u'\x1b'));
    }

    // One plain line on stderr, exit status 2, and nothing written.
    void refusedBeforeWriting_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no parts") << QStringList{"--parts", "0", "talk.flac"} << "--parts";
        QTest::newRow("parts not a number") << QStringList{"--parts", "x", "talk.flac"} << "\"x\"";
        QTest::newRow("parts and every")
            << QStringList{"--parts", "2", "--every", "1:00", "talk.flac"} << "not both";
        QTest::newRow("three ways to cut")
            << QStringList{"--every", "1:00", "--parts", "2", "--silence", "1", "talk.flac"}
            << "not --every, --parts, --silence";
        QTest::newRow("parts past the most")
            << QStringList{"--parts", "1000001", "talk.flac"} << "from 1 to 1000000";
        QTest::newRow("bad snap") << QStringList{"--snap", "soon", "talk.flac"} << "--snap";
        QTest::newRow("snap as long as a piece")
            << QStringList{"--every", "0:04", "--snap", "4", "talk.flac"}
            << "--snap 00:00:04 is not shorter than the pieces of --every 00:00:04";
        QTest::newRow("zero min-last")
            << QStringList{"--min-last", "0", "talk.flac"} << "--min-last";
        QTest::newRow("no jobs") << QStringList{"--jobs", "0", "talk.flac"} << "--jobs";
        QTest::newRow("jobs past the most")
            << QStringList{"--jobs", "257", "talk.flac"} << "the number \"257\" of --jobs";
        QTest::newRow("unknown field")
            << QStringList{"--name", "{genre}", "talk.flac"} << "{genre}";
        QTest::newRow("slash in a name") << QStringList{"--name", "x/{n}", "talk.flac"} << "\"/\"";
        QTest::newRow("same name twice")
            << QStringList{"--parts", "3", "--name", "{name}-{count}", "talk.flac"} << "same name";
        QTest::newRow("not FLAC") << QStringList{"--parts", "2", "talk.flac", "a.wav"}
                                  << "a.wav is not a FLAC file";
        QTest::newRow("more parts than samples")
            << QStringList{"--dry-run", "--parts", "500000", "talk.flac"} << "fewer than";
    }
    void refusedBeforeWriting()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Result result = run(QStringList{"--out", "out"} + arguments);
        QCOMPARE(result.code, message == "fewer than" ? 1 : 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY2(result.err.startsWith("tessaline-split: "), qPrintable(result.err));
        // One line, and after a mistake in a value the way to the help.
        const bool tryHelp =
            result.err.endsWith("\nTry 'tessaline-split --help' for more information.\n");
        QCOMPARE(result.err.count(u'\n'), tryHelp ? 2 : 1);
        QCOMPARE(result.out, QString());
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSplitCliPlan)
#include "test_split_cli_plan.moc"
