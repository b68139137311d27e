// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's arguments, failures, retries and stops, seen through a fake
// ffmpeg script; durations still come from real files and libmediainfo.

#include "audio_fixtures.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/services/error_report.h"
#include "core/timing/split_timing.h"
#include "core/tools/duration_probe.h"
#include "core/tools/encoder_tool.h"
#include "fake_tool.h"
#include "recording_sink.h"
#include "step_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessaline;

// Runs EncoderTool and SplitJob against a fake ffmpeg shell script. The script is written into the
// temporary folder and named in TESSALINE_FFMPEG, and it logs every call's arguments to m_log,
// which loggedCalls reads back. initTestCase makes the audio fixtures once. Before each test, init
// empties the output folder, deletes the log and unsets the variable, and cleanup restores PATH
// after each test. split() connects one SplitJob's io to the recorders in an Outcome and runs it;
// other tests build the io by hand to inject failing or cancelling bars and counting callbacks.
// Static helpers are also checked directly: finding the tool, building arguments, choosing codecs,
// reading duration texts and moving the bar.
class TestEncoderTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // FLAC streams are cut in the program; a file named .flac that holds other
    // audio still goes to ffmpeg, in the form that seeks before the input.
    QString m_flac; // 12 s of WAV named tone.flac
    // Twelve seconds at 5 s intervals give three pieces: two of 5 s and a last one of 2 s.
    QString m_wav;  // 12 s
    QString m_long; // 10 hours of WAV at a tiny sample rate, named audiobook.flac
    // Recreated empty by init() before each test, so filesIn(m_out) sees only that test's pieces.
    QString m_out;
    // Removed in init(), so a test sees only its own calls; its absence proves that no tool ran.
    QString m_log;
    // findTool() replaces PATH, so the original is kept here and restored in cleanup().
    QByteArray m_path;

    // Collects what one run leaves behind: its result, the messages sent to the user, the bar and
    // pointer states, and the order in which pieces started.
    struct Outcome
    {
        SplitResult result;
        RecordingSink messages;
        RecordingBar bar;
        RecordingPointer pointer;
        QStringList pieces; // "number/count", as each piece starts
    };

    // One run of the job over `paths`, split every `interval`.
    void split(Outcome &outcome, const QStringList &paths,
               const QString &interval = " Split Every 0:05", const QString &folder = QString(),
               const std::function<void(SplitJob &)> &prepare = nullptr)
    {
        // The files are given to the job in the order listed; a path may appear more than once.
        PathListInput files(paths);
        SplitJobIo io;
        io.files = &files;
        // The job calls this lambda whenever it needs the interval. The text must match a menu
        // entry exactly, since its position in the menu is what selects the interval.
        io.interval = [interval, &outcome] {
            return SplitInterval::fromMenuIndex(int(intervalMenuTexts().indexOf(interval)),
                                                outcome.messages);
        };
        // An empty folder argument means the per-test output folder.
        const QString out = folder.isEmpty() ? m_out : folder;
        io.outputFolder = [out] { return out; };
        io.progress = &outcome.bar;
        io.messages = &outcome.messages;
        io.pointer = &outcome.pointer;
        io.pieceStarted = [&outcome](qint64 number, qint64 count) {
            outcome.pieces << QString::number(number) + '/' + QString::number(count);
        };
        // The member is read when split() is called, so a test can change it just before the call.
        io.toolStallSeconds = m_stallSeconds;
        SplitJob job(io);
        // prepare runs after the job is built and before run(), so it can connect signals or
        // timers to the job.
        if (prepare)
            prepare(job);
        outcome.result = job.run();
    }

    // A member rather than a split() parameter; failedPiecesAreReportedAndRemoved lowers it to 1 s
    // for the row where the tool hangs, then puts it back.
    int m_stallSeconds = 60; // how long split() lets the tool show no progress

    // Writes a script with the given body that logs its arguments to m_log, and points
    // TESSALINE_FFMPEG at it. The path is returned so that tests can call the script or change its
    // permissions.
    QString fake(const QString &body, const QString &name = "ffmpeg")
    {
        const QString tool = fixtures::writeFakeTool(m_dir.path(), m_log, body, name);
        qputenv("TESSALINE_FFMPEG", tool.toUtf8());
        return tool;
    }

    QString piece(const QString &name) const { return m_out + '/' + name; }
    // Where the tool writes a piece until it is complete.
    static QString partial(const QString &folder, const QString &name)
    {
        const qsizetype dot = name.lastIndexOf('.');
        return folder + '.' + name.left(dot) + ".partial" + name.mid(dot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // ensureUtf8Locale runs before any fixture is built.
        ensureUtf8Locale();
        m_path = qgetenv("PATH");
        m_flac = m_dir.filePath("tone.flac");
        m_wav = m_dir.filePath("tone.wav");
        m_long = m_dir.filePath("audiobook.flac");
        QVERIFY(fixtures::makeTone(m_wav, 12));
        // A WAV stream under a .flac name: the job must notice that the content is not FLAC.
        QVERIFY(QFile::copy(m_wav, m_flac));
        // 36000 s of silence, mono at 100 Hz, as 16-bit PCM in a WAV container.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=100:cl=mono", "-t", "36000",
                                  "-c:a", "pcm_s16le", "-f", "wav", m_long}));
        // The duration must come back as exactly ten hours, or the ten-piece expectations below
        // would not hold.
        QCOMPARE(probeDuration(m_long), 36000.0);
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        // Removed and recreated so that pieces from an earlier test cannot be counted again.
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
        m_log = m_dir.filePath("calls.log");
        QFile::remove(m_log);
        // Unset so that a test which never calls fake() has no tool named by the variable.
        qunsetenv("TESSALINE_FFMPEG");
    }

    void cleanup()
    {
        qputenv("PATH", m_path);
        qunsetenv("TESSALINE_FFMPEG");
    }

    // durationFromMilliseconds turns a millisecond text into seconds: "742500" gives 742.5. A
    // fraction is accepted, and text that is empty or does not start with a digit gives 0.
    void durationTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds");
        QTest::newRow("whole milliseconds") << "742500" << 742.5;
        QTest::newRow("with a fraction") << "742500.000" << 742.5;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no digit first") << "n/a" << 0.0;
        QTest::newRow("ten hours") << "36000000" << 36000.0;
    }

    void durationTexts()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        QCOMPARE(durationFromMilliseconds(text), seconds);
    }

    // "TMP" stands for the temporary folder and is replaced at run time; "-" leaves
    // TESSALINE_FFMPEG unset. A bare name in the variable is looked up on PATH. With the variable
    // unset, "ffmpeg" is looked up on PATH instead.
    void findTool_data()
    {
        QTest::addColumn<QString>("named");   // TESSALINE_FFMPEG; "-" unset
        QTest::addColumn<QString>("onPath");  // name of a fake put on PATH, or ""
        QTest::addColumn<QString>("found");   // expected result, relative to the temp folder
        QTest::addColumn<QString>("problem"); // part of the problem text
        QTest::newRow("variable names a program") << "TMP/mytool"
                                                  << ""
                                                  << "TMP/mytool"
                                                  << "";
        QTest::newRow("variable names a program on PATH") << "mytool"
                                                          << "mytool"
                                                          << "TMP/bin/mytool"
                                                          << "";
        QTest::newRow("variable names nothing") << "TMP/none"
                                                << ""
                                                << ""
                                                << "TESSALINE_FFMPEG (TMP/none) does not exist";
        QTest::newRow("variable names a file that cannot run") << "TMP/plain"
                                                               << ""
                                                               << ""
                                                               << "cannot be run";
        QTest::newRow("ffmpeg on PATH") << "-"
                                        << "ffmpeg"
                                        << "TMP/bin/ffmpeg"
                                        << "";
        QTest::newRow("no ffmpeg anywhere") << "-"
                                            << ""
                                            << ""
                                            << "The ffmpeg program was not found on the PATH";
    }

    void findTool()
    {
        QFETCH(QString, named);
        QFETCH(QString, onPath);
        QFETCH(QString, found);
        QFETCH(QString, problem);
        const QString tmp = m_dir.path();
        // The fixtures are rebuilt for every row: a runnable "mytool", an empty non-executable
        // "plain", and a fresh bin folder.
        fixtures::writeFakeTool(tmp, m_log, "exit 0", "mytool");
        QFile plain(tmp + "/plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QDir(tmp + "/bin").removeRecursively();
        QDir(tmp).mkpath("bin");
        if (!onPath.isEmpty())
            fixtures::writeFakeTool(tmp + "/bin", m_log, "exit 0", onPath);
        // PATH holds only the test's bin folder, so any system ffmpeg stays out of reach.
        qputenv("PATH", QString(tmp + "/bin").toUtf8());
        if (named != "-")
            qputenv("TESSALINE_FFMPEG", named.replace("TMP", tmp).toUtf8());
        const Result<QString> tool = EncoderTool::findTool();
        // valueOr gives an empty string on failure, which matches the rows whose found column is
        // empty.
        QCOMPARE(tool.valueOr(QString()), found.replace("TMP", tmp));
        const QString text = tool.failure().text;
        // Every failure is of kind Missing, and its text includes both the row's problem and the
        // install hint.
        if (found.isEmpty()) {
            QVERIFY(tool.failure().kind == FailureKind::Missing);
            QVERIFY2(text.contains(problem.replace("TMP", tmp)), qPrintable(text));
            QVERIFY(text.contains("sudo apt-get install ffmpeg"));
        }
    }

    // pieceArguments takes input, length, start, output, whether to copy the picture, and codec. A
    // FLAC input, with its extension matched in any case, seeks before the input; "-c:v copy" is
    // added only when the picture is copied. Other inputs seek after the input, copy the audio
    // with the given codec and drop video with "-vn", unless the picture is copied, in which case
    // they seek before the input and copy both.
    void pieceArguments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("copyPicture");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("flac") << "/m/a.flac" << true << ""
                              << QStringList{"-ss",      "00:10:00", "-i",   "/m/a.flac",     "-t",
                                             "00:05:00", "-c:v",     "copy", "/o/a-0003.flac"};
        QTest::newRow("FLAC in capitals")
            << "/m/a.FLAC" << true << ""
            << QStringList{"-ss",      "00:10:00", "-i",   "/m/a.FLAC",     "-t",
                           "00:05:00", "-c:v",     "copy", "/o/a-0003.flac"};
        QTest::newRow("flac without the picture")
            << "/m/a.Flac" << false << ""
            << QStringList{"-ss",      "00:10:00",      "-i", "/m/a.Flac", "-t",
                           "00:05:00", "/o/a-0003.flac"};
        QTest::newRow("mp3: output seek, packets copied")
            << "/m/a.mp3" << false << "copy"
            << QStringList{"-i",       "/m/a.mp3", "-t",   "00:05:00", "-ss",
                           "00:10:00", "-c:a",     "copy", "-vn",      "/o/a-0003.flac"};
        // Only a seek before the input keeps the picture.
        QTest::newRow("mp3 with a picture: input seek, packets and picture copied")
            << "/m/a.mp3" << true << "copy"
            << QStringList{"-ss",  "00:10:00", "-i",   "/m/a.mp3",      "-t", "00:05:00", "-c:a",
                           "copy", "-c:v",     "copy", "/o/a-0003.flac"};
        QTest::newRow("8-bit wav: its own codec, no picture")
            << "/m/a.wav" << false << "pcm_u8"
            << QStringList{"-i",       "/m/a.wav", "-t",     "00:05:00", "-ss",
                           "00:10:00", "-c:a",     "pcm_u8", "-vn",      "/o/a-0003.flac"};
        // A file named "flac" with no extension is not taken as FLAC.
        QTest::newRow("a name \"flac\" without extension")
            << "/m/flac" << false << "alac"
            << QStringList{"-i",       "/m/flac", "-t",   "00:05:00", "-ss",
                           "00:10:00", "-c:a",    "alac", "-vn",      "/o/a-0003.flac"};
        // Relative input and output paths are made absolute against the current folder. An
        // absolute path starts with "/", so even "-i.flac" cannot be read as an option.
        QTest::newRow("relative names become absolute")
            << "-i.flac" << true << ""
            << QStringList{"-ss",      "00:10:00", "-i",   "CWD/-i.flac",    "-t",
                           "00:05:00", "-c:v",     "copy", "CWD/x-0003.flac"};
    }

    void pieceArguments()
    {
        QFETCH(QString, input);
        QFETCH(bool, copyPicture);
        QFETCH(QString, codec);
        QFETCH(QStringList, arguments);
        // Absolute rows use a fixed output; the relative row uses a relative one, so that making
        // it absolute is checked too.
        const QString output =
            input.startsWith('/') ? QString("/o/a-0003.flac") : QString("x-0003.flac");
        arguments.replaceInStrings("CWD", QDir::currentPath());
        QCOMPARE(
            EncoderTool::pieceArguments(input, "00:05:00", "00:10:00", output, copyPicture, codec),
            arguments);
    }

    // Lossless audio is written again by its own encoder, lossy audio copied.
    void codecForPieces_data()
    {
        QTest::addColumn<QString>("probed");
        QTest::addColumn<QString>("written"); // "" with a problem
        for (const char *same : {"pcm_u8", "pcm_s16le", "pcm_s24be", "pcm_f32le", "pcm_s32le",
                                 "alac", "wavpack", "tta", "flac"})
            QTest::newRow(same) << same << same;
        for (const char *lossy : {"mp3", "aac", "vorbis", "opus", "ac3"})
            QTest::newRow(lossy) << lossy << "copy";
        QTest::newRow("lossless that ffmpeg cannot write") << "ape"
                                                           << "";
        QTest::newRow("nothing read") << ""
                                      << "";
    }
    void codecForPieces()
    {
        QFETCH(QString, probed);
        QFETCH(QString, written);
        const Result<QString> codec = EncoderTool::codecForPieces(probed);
        QCOMPARE(codec.valueOr(QString()), written);
        // A failure always carries a text, and a success never does.
        QCOMPARE(codec.failure().text.isEmpty(), !written.isEmpty());
        QCOMPARE(codec.ok(), !written.isEmpty());
        // isLossless is true exactly for the rows that keep their own encoder.
        QCOMPARE(EncoderTool::isLossless(probed), written == probed && !written.isEmpty());
    }

    // What the job hands to the tool, argument by argument, for both forms.
    void jobGivesTheToolExactArguments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QList<QStringList>>("calls");
        const QString flac = m_dir.filePath("tone.flac");
        const QString wav = m_dir.filePath("tone.wav");
        const QString out = m_dir.filePath("out/");
        QList<QStringList> flacCalls, wavCalls;
        for (int k = 0; k < 3; ++k) {
            // k×5 padded to two digits gives starts of 00:00:00, 00:00:05 and 00:00:10.
            const QString start = QString("00:00:%1").arg(k * 5, 2, 10, QChar('0'));
            const QString piece = QString("tone-000%1").arg(k + 1);
            flacCalls << QStringList{"-ss",  start,  "-i",
                                     flac,   "-t",   "00:00:05",
                                     "-c:v", "copy", partial(out, piece + ".flac")};
            wavCalls << QStringList{
                "-i",  wav,    "-t",        "00:00:05", "-ss",
                start, "-c:a", "pcm_s16le", "-vn",      partial(out, piece + ".wav")};
        }
        QTest::newRow("flac") << flac << " Split Every 0:05" << flacCalls;
        QTest::newRow("wav") << wav << " Split Every 0:05" << wavCalls;
        QList<QStringList> longCalls;
        // Ten hours every hour: ten pieces, none without audio at the end.
        for (int k = 0; k < 10; ++k)
            longCalls << QStringList{
                "-ss",
                QString("%1:00:00").arg(k, 2, 10, QChar('0')),
                "-i",
                m_dir.filePath("audiobook.flac"),
                "-t",
                "01:00:00",
                "-c:v",
                "copy",
                partial(out, QString("audiobook-%1.flac").arg(k + 1, 4, 10, QChar('0')))};
        QTest::newRow("10-hour audiobook every 60:00")
            << m_dir.filePath("audiobook.flac") << " Split Every 60:00" << longCalls;
    }

    void jobGivesTheToolExactArguments()
    {
        QFETCH(QString, input);
        QFETCH(QString, interval);
        QFETCH(QList<QStringList>, calls);
        // The fake logs each call and hands it on, so pieces are really written and the run can
        // finish as Done.
        fake(fixtures::passToFfmpeg());
        Outcome outcome;
        split(outcome, {input}, interval);
        QCOMPARE(fixtures::loggedCalls(m_log), calls);
        // Each piece is announced with the number of pieces its file gives.
        QStringList announced;
        // Pieces are announced as k/N, where N is the number of calls, that is the piece count of
        // the single file.
        for (int k = 1; k <= calls.size(); ++k)
            announced << QString::number(k) + '/' + QString::number(calls.size());
        QCOMPARE(outcome.pieces, announced);
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(outcome.messages.infos, QStringList{"Done."});
        QVERIFY(outcome.messages.reports.isEmpty());
    }

    // The interval is read once per file and the output folder once per piece:
    // a change made during the run takes effect from the next file or piece.
    void changesDuringTheRunApplyFromTheNextPieceOrFile()
    {
        fake(fixtures::passToFfmpeg());
        const QString later = m_dir.filePath("later");
        QDir(later).removeRecursively();
        QVERIFY(QDir().mkpath(later));
        PathListInput files({m_wav, m_wav});
        int intervalReads = 0;
        int folderReads = 0;
        SplitJobIo io;
        io.files = &files;
        // The first read gives 5 s and every later read 10 s, so the 12 s file makes three pieces
        // the first time and two the second.
        io.interval = [&] { return SplitInterval::every(++intervalReads == 1 ? 5 : 10); };
        // The check and the first piece see the first folder, the rest the second.
        io.outputFolder = [&] { return ++folderReads <= 2 ? m_out : later; };
        SplitJob job(io);
        QCOMPARE(int(job.run().outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(intervalReads, 2);
        // One read for the check and one per piece: 1 + 3 pieces of the first file + 2 of the
        // second = 6.
        QCOMPARE(folderReads, 1 + 3 + 2);
        QStringList lengths, outputs;
        for (const QStringList &call : fixtures::loggedCalls(m_log)) {
            // The value after "-t" is the piece length; the output path is always the last
            // argument.
            lengths << call.value(call.indexOf("-t") + 1);
            outputs << call.last();
        }
        QCOMPARE(lengths,
                 (QStringList{"00:00:05", "00:00:05", "00:00:05", "00:00:10", "00:00:10"}));
        QCOMPARE(outputs, (QStringList{partial(m_out + '/', "tone-0001.wav"),
                                       partial(later + '/', "tone-0002.wav"),
                                       partial(later + '/', "tone-0003.wav"),
                                       partial(later + '/', "tone-0001.wav"),
                                       partial(later + '/', "tone-0002.wav")}));
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"tone-0001.wav"});
        // The second pass over the same file writes its tone-0001 and tone-0002 over the first
        // pass's copies in the later folder.
        QCOMPARE(fixtures::filesIn(later),
                 (QStringList{"tone-0001.wav", "tone-0002.wav", "tone-0003.wav"}));
    }

    // A step of the run that fails is reported with the run's place and the
    // step's line, and the run goes on with the next step.
    void failingStepIsReportedAndTheRunGoesOn()
    {
        fake(fixtures::passToFfmpeg());
        // Throws the first time a "Processing: " text is set; every later text is recorded as
        // usual.
        struct FailingBar : RecordingBar
        {
            bool failed = false;
            void setText(const QString &text) override
            {
                if (!failed && text.startsWith("Processing: ")) {
                    failed = true;
                    throw StepError("The bar cannot show this text");
                }
                RecordingBar::setText(text);
            }
        } bar;
        PathListInput files({m_wav});
        RecordingSink messages;
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.progress = &bar;
        io.messages = &messages;
        SplitJob job(io);
        const SplitResult result = job.run();
        // The single report is built by errorReportText from the failure's text, the run's
        // location and the step's line.
        QCOMPARE(messages.reports,
                 QStringList{errorReportText("The bar cannot show this text",
                                             "Quorvel2021/08/31.Form1.PushButton2_Click ", 130)});
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        // The failed step did not stop the pieces: all three were written.
        QCOMPARE(fixtures::filesIn(m_out).size(), 3);
        QCOMPARE(messages.infos, QStringList{"Done."});
        // The bar ends on its resting text even though one of its updates threw.
        QCOMPARE(bar.text(), QString("Progress Bar"));
    }

    void relativeOutputFolderReachesTheToolAbsolute()
    {
        fake(fixtures::passToFfmpeg());
        const QString before = QDir::currentPath();
        // The current folder is changed only for the run; both the input and the output folder are
        // given relative to it.
        QDir::setCurrent(m_dir.path());
        Outcome outcome;
        split(outcome, {"tone.wav"}, " Split Every 1:00", "out");
        // Restored right after the run, so that the checks and later tests see the original
        // current folder.
        QDir::setCurrent(before);
        const QList<QStringList> calls = fixtures::loggedCalls(m_log);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(),
                 (QStringList{"-i", m_wav, "-t", "00:01:00", "-ss", "00:00:00", "-c:a", "pcm_s16le",
                              "-vn", partial(m_out + '/', "tone-0001.wav")}));
    }

    // A FLAC piece whose picture cannot be copied is made once more without it.
    void flacPieceIsRetriedWithoutThePicture()
    {
        // Any call holding " -c:v copy " writes a partial piece, prints an image error and fails;
        // every other call goes on to the pass-through body.
        fake("case \" $* \" in *' -c:v copy '*)\n"
             "  echo half > \"$out\"; echo 'GIF image support is not implemented.' >&2; exit 1;;\n"
             "esac\n" +
             fixtures::passToFfmpeg());
        Outcome outcome;
        split(outcome, {m_flac});
        const QList<QStringList> calls = fixtures::loggedCalls(m_log);
        QCOMPARE(calls.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(calls.at(i).contains("-c:v"), i % 2 == 0);
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(outcome.result.piecesWritten, 3);
        // Whole pieces, not what the failed form left behind.
        QByteArray joined;
        for (const QString &name : fixtures::filesIn(m_out))
            joined += fixtures::pcm(piece(name));
        // The pieces together hold exactly the source's samples, so each retry replaced the half
        // piece left by the failed form.
        QCOMPARE(joined, fixtures::pcm(m_flac));
    }

    // A failing tool is never reported as "Done.", and leaves no piece that
    // could pass for a complete one.
    void failedPiecesAreReportedAndRemoved_data()
    {
        // runs is the expected number of tool calls. A FLAC piece is tried twice when both forms
        // fail (3 × 2 = 6); a WAV piece is tried once. reason must appear in the summary; for an
        // error stream it is the last line, so "first" is never quoted.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("flac, both forms fail")
            << m_flac
            << "echo half > \"$out\"; echo 'first' >&2; echo 'boom: disk full' >&2; exit 1" << 6
            << "tone.flac, piece 1 (tone-0001.flac): boom: disk full";
        QTest::newRow("wav fails")
            << m_wav << "echo half > \"$out\"; echo 'boom: no codec' >&2; exit 2" << 3
            << "tone.wav, piece 1 (tone-0001.wav): boom: no codec";
        QTest::newRow("silent failure")
            << m_wav << "echo half > \"$out\"; exit 7" << 3
            << "tone.wav, piece 2 (tone-0002.wav): ffmpeg ended with code 7";
        QTest::newRow("tool crashes")
            << m_wav << "echo half > \"$out\"; kill -9 $$" << 3
            << "tone.wav, piece 3 (tone-0003.wav): ffmpeg stopped unexpectedly";
        // Silent for longer than the run allows (1 s here): stopped, and not
        // tried again without the picture.
        QTest::newRow("tool hangs")
            << m_flac << "echo half > \"$out\"; exec sleep 600" << 3
            << "tone.flac, piece 2 (tone-0002.flac): ffmpeg made no progress for 1 s and was "
               "stopped";
    }

    void failedPiecesAreReportedAndRemoved()
    {
        QFETCH(QString, input);
        QFETCH(QString, body);
        QFETCH(int, runs);
        QFETCH(QString, reason);
        fake(body);
        Outcome outcome;
        // Only the hanging row gets the 1 s limit; the value is put back at once because the
        // member outlives the test.
        m_stallSeconds = body.contains("sleep") ? 1 : 60;
        split(outcome, {input});
        m_stallSeconds = 60;
        QCOMPARE(fixtures::loggedCalls(m_log).size(), runs);
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(outcome.result.piecesFailed, 3);
        QCOMPARE(outcome.result.filesFailed, 1);
        QCOMPARE(outcome.result.piecesWritten, 0);
        // Every half-written file was removed: none is left to pass for a finished piece.
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
        QCOMPARE(outcome.messages.infos, QStringList{outcome.result.summary});
        QVERIFY2(outcome.result.summary.startsWith(
                     "Not every piece was written: 3 pieces failed, 0 files were skipped; 1 of 1 "
                     "file not split completely."),
                 qPrintable(outcome.result.summary));
        QVERIFY2(outcome.result.summary.contains(reason), qPrintable(outcome.result.summary));
        QCOMPARE(outcome.bar.text(), QString("Progress Bar"));
        // The busy pointer is released even when every piece failed.
        QVERIFY(!outcome.pointer.isBusy());
    }

    // ffmpeg ends with 0 after a full disk cut its piece short, and after
    // writing no audio at all: every piece is read back before it counts.
    void piecesAreCheckedBeforeTheyCount_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short, as on a full disk")
            << fixtures::passToFfmpeg().replace("exec ", "") + " && truncate -s 30000 \"$out\""
            << "tone.wav, piece 1 (tone-0001.wav): the written piece holds 14954 samples, not "
               "the planned 220500 (is the disk full?); it was removed";
        QTest::newRow("no audio at all")
            << "echo nothing > \"$out\""
            << "tone.wav, piece 1 (tone-0001.wav): the written piece was checked and it could "
               "not be read as audio";
        QTest::newRow("an empty file") << ": > \"$out\""
                                       << "tone.wav, piece 3 (tone-0003.wav): the written piece "
                                          "was checked and it could not be read as audio";
    }
    void piecesAreCheckedBeforeTheyCount()
    {
        QFETCH(QString, body);
        QFETCH(QString, reason);
        fake(body);
        Outcome outcome;
        split(outcome, {m_wav});
        QCOMPARE(fixtures::loggedCalls(m_log).size(), 3);
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(outcome.result.piecesFailed, 3);
        QCOMPARE(outcome.result.piecesWritten, 0);
        // Nothing left behind, not even the partial files.
        QVERIFY(QDir(m_out).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY2(outcome.result.summary.contains(reason), qPrintable(outcome.result.summary));
    }

    // Two files of one name from different folders would give the same piece
    // names: none of the second one's pieces is written, not even those past
    // the end of the first one's set, and the run says which file and why. The
    // same file listed twice is simply split again.
    void piecesOfAnotherFileOfTheSameNameAreKept()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("cd1"));
        QVERIFY(QDir(m_dir.path()).mkpath("cd2"));
        const QString first = m_dir.filePath("cd1/tone.wav");
        const QString second = m_dir.filePath("cd2/tone.wav");
        QFile::remove(first);
        QFile::remove(second);
        // The two files differ in length (12 s and 20 s) and title tag, so the pieces can be
        // traced back to their source.
        QVERIFY(fixtures::makeTone(first, 12, "First"));
        QVERIFY(fixtures::makeTone(second, 20, "Second"));
        fake(fixtures::passToFfmpeg());
        Outcome outcome;
        split(outcome, {first, second, first});
        // The first file makes 3 calls, the second none, and the first again 3: the listed repeat
        // is split once more.
        QCOMPARE(fixtures::loggedCalls(m_log).size(), 6);
        QCOMPARE(fixtures::filesIn(m_out),
                 (QStringList{"tone-0001.wav", "tone-0002.wav", "tone-0003.wav"}));
        for (const QString &name : fixtures::filesIn(m_out))
            QCOMPARE(fixtures::titleTag(piece(name)), QString("First"));
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Failed));
        // Six written pieces with one failed file give a Failed outcome, even though no piece
        // failed.
        QCOMPARE(outcome.result.piecesWritten, 6);
        QCOMPARE(outcome.result.piecesFailed, 0);
        QCOMPARE(outcome.result.filesFailed, 1);
        // The reason names the second file as listed, and the first by its canonical path.
        const QString reason = second +
                               ": not split: its piece tone-0001.wav would replace the piece made "
                               "from " +
                               QFileInfo(first).canonicalFilePath() +
                               " (a file of the same name from another folder), so none of its "
                               "pieces were written";
        QVERIFY2(outcome.result.summary.contains(reason), qPrintable(outcome.result.summary));
        QCOMPARE(outcome.messages.infos, QStringList{outcome.result.summary});
    }

    void missingToolStopsBeforeAnyPiece_data()
    {
        QTest::addColumn<bool>("runnable");
        QTest::addColumn<QString>("problem");
        // Both rows expect the same text, because a missing program and a program that cannot run
        // are reported alike.
        QTest::newRow("not there") << false << "does not exist or cannot be run";
        QTest::newRow("cannot run") << true << "does not exist or cannot be run";
    }

    void missingToolStopsBeforeAnyPiece()
    {
        QFETCH(bool, runnable);
        QFETCH(QString, problem);
        QString tool = m_dir.filePath("nothing-here");
        if (runnable) {
            tool = fake(fixtures::passToFfmpeg());
            // Taking away the execute permission leaves the script present but unrunnable.
            QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);
        }
        qputenv("TESSALINE_FFMPEG", tool.toUtf8());
        Outcome outcome;
        split(outcome, {m_flac, m_wav});
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::NotStarted));
        QCOMPARE(outcome.messages.infos, QStringList{outcome.result.summary});
        QVERIFY(outcome.result.summary.contains(problem));
        QVERIFY(outcome.result.summary.contains("apt-get install ffmpeg"));
        // No log file means that the tool was never started, not even once.
        QVERIFY(!QFile::exists(m_log));
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
        QVERIFY(!outcome.pointer.isBusy());
        // A run that never starts never touches the bar.
        QVERIFY(outcome.bar.texts.isEmpty());
    }

    void runAndWaitReturnsWhatTheToolDid_data()
    {
        // code is what runAndWait returns, and lastLine is what lastErrorLine() must give
        // afterwards.
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("exit code") << "exit 3" << 3 << "";
        // The standard input is empty: a tool that reads it ends instead of waiting.
        QTest::newRow("reads its input") << "cat; read answer; exit 0" << 0 << "";
        // Much more than a pipe holds, so the error stream must be drained.
        QTest::newRow("long error stream")
            << "i=0; while [ $i -lt 4000 ]; do echo 'noise noise noise noise noise noise noise' "
               ">&2; i=$((i+1)); done; printf 'status\\rlast words' >&2"
            << 0 << "last words";
        // What ffmpeg writes when a picture cannot go into the piece: the reason
        // comes before its closing lines.
        QTest::newRow("ffmpeg's closing lines")
            << "echo '[flac @ 0x5] Video stream #0 is not an attached picture. Ignoring' >&2\n"
               "echo 'Could not write header for output file #0 (incorrect codec parameters "
               "?): Invalid argument' >&2\n"
               "echo 'Error initializing output stream 0:0 -- ' >&2\n"
               "printf 'size=       9kB time=00:00:00.10\\r' >&2\n"
               "echo 'video:0kB audio:35kB subtitle:0kB other streams:0kB' >&2\n"
               "echo 'Stream mapping:' >&2; echo '  Stream #0:0 -> #0:0 (copy)' >&2\n"
               "echo '    Last message repeated 1 times' >&2; echo 'Conversion failed!' >&2\n"
               "exit 1"
            << 1
            << "Could not write header for output file #0 (incorrect codec parameters ?): "
               "Invalid argument";
        // When nothing but closing lines is present, the last of them is returned.
        QTest::newRow("only closing lines")
            << "echo 'Stream mapping:' >&2; echo 'Conversion failed!' >&2; exit 1" << 1
            << "Conversion failed!";
    }

    void runAndWaitReturnsWhatTheToolDid()
    {
        QFETCH(QString, body);
        QFETCH(int, code);
        QFETCH(QString, lastLine);
        const QString tool = fake(body);
        EncoderTool encoder;
        RecordingBar bar;
        // The 25 and 4 are the bar value and the file count that creepingValue uses. Every row
        // ends fast, so the bar is never moved.
        QCOMPARE(encoder.runAndWait(tool, {"x"}, &bar, "Processing: a.flac", 25, 4), code);
        QCOMPARE(encoder.lastErrorLine(), lastLine);
        // A short run leaves the bar as it was.
        QCOMPARE(bar.texts, QStringList{"Processing: a.flac"});
        QVERIFY(bar.values.isEmpty());
    }

    // Four files, the second one's run: the bar creeps 25, 27, 29, ... and
    // stops at 48, short of the 50 the next file starts at.
    void barCreepsTowardsTheNextFile_data()
    {
        // waited counts steps of 15 s. With four files each spans 25 on the bar: the rows show
        // steps of 2 and a ceiling at 48, two below the next file's 50.
        QTest::addColumn<int>("waited");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("start") << 0 << 25 << 4 << 25;
        QTest::newRow("15 s") << 1 << 25 << 4 << 27;
        QTest::newRow("30 s") << 2 << 25 << 4 << 29;
        QTest::newRow("stops at the limit") << 12 << 25 << 4 << 48;
        QTest::newRow("and stays there") << 40 << 25 << 4 << 48;
        // With one file the step is 10 and the value may pass 100: 100 + 3×10 = 130.
        QTest::newRow("one file, beyond the top of the bar") << 3 << 100 << 1 << 130;
    }

    void barCreepsTowardsTheNextFile()
    {
        QFETCH(int, waited);
        QFETCH(int, value);
        QFETCH(int, count);
        QFETCH(int, shown);
        QCOMPARE(EncoderTool::creepingValue(waited, value, count), shown);
    }

    void runAndWaitReportsAFailedStart()
    {
        EncoderTool encoder;
        // A program that cannot be started gives a negative result, and the failure still leaves a
        // line to report.
        QVERIFY(encoder.runAndWait(m_dir.filePath("no-such-tool"), {}) < 0);
        QVERIFY(!encoder.lastErrorLine().isEmpty());
    }

    // Stopping a run kills the tool, removes its half-written piece and
    // returns at once, with no closing message.
    void cancelStopsTheToolAndRemovesThePiece()
    {
        // Writes a half piece to the partial path, then blocks in sleep, so that the partial file
        // shows that the first piece is running.
        fake("echo half > \"$out\"; exec sleep 60");
        QTimer watch;
        Outcome outcome;
        split(outcome, {m_flac, m_wav}, " Split Every 0:05", QString(), [&](SplitJob &job) {
            // The timer polls every 10 ms while run() processes events. It cancels as soon as the
            // first piece's partial file exists, that is once the tool is surely running.
            QObject::connect(&watch, &QTimer::timeout, &job, [&] {
                if (QFile::exists(partial(m_out + '/', "tone-0001.flac")))
                    job.cancel();
            });
            watch.start(10);
        });
        QCOMPARE(int(outcome.result.outcome), int(SplitResult::Outcome::Cancelled));
        // Only the first piece's tool ever started; the second file was never reached.
        QCOMPARE(fixtures::loggedCalls(m_log).size(), 1);
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
        QVERIFY(outcome.messages.infos.isEmpty());
        QCOMPARE(outcome.bar.text(), QString("Progress Bar"));
        // The bar is reset to its resting text and value 0, and no closing message is sent.
        QCOMPARE(outcome.bar.value(), 0);
        QVERIFY(!outcome.pointer.isBusy());
    }

    // A stop that arrives between two pieces (while the run processes events)
    // starts no further tool; the pieces already made stay.
    void cancelBetweenPiecesStartsNoOtherTool()
    {
        fake(fixtures::passToFfmpeg());
        PathListInput files({m_wav, m_flac});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        SplitJob *running = nullptr;
        // Cancels when piece 2 starts, after piece 1 was written and before its tool runs.
        io.pieceStarted = [&running](qint64 number, qint64) {
            if (number == 2)
                running->cancel();
        };
        SplitJob job(io);
        // Set after construction; the lambda captured `running` by reference, so it sees the job.
        running = &job;
        QCOMPARE(int(job.run().outcome), int(SplitResult::Outcome::Cancelled));
        QCOMPARE(fixtures::loggedCalls(m_log).size(), 1);
        // The piece made before the stop stays on disk.
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"tone-0001.wav"});
    }

    // A stop that arrives when the picture-copying form has just failed starts
    // no second run without the picture.
    void cancelAfterAFailedFirstFormStartsNoRetry()
    {
        fake("echo half > \"$out\"; exit 1");
        struct StoppingBar : RecordingBar
        {
            SplitJob *job = nullptr;
            void setText(const QString &text) override
            {
                RecordingBar::setText(text);
                // The bar text is restored when a tool run has ended.
                if (job && texts.size() == 2)
                    job->cancel();
            }
        } bar;
        PathListInput files({m_flac});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.progress = &bar;
        SplitJob job(io);
        bar.job = &job;
        QCOMPARE(int(job.run().outcome), int(SplitResult::Outcome::Cancelled));
        QCOMPARE(bar.texts.value(1), QString("Processing: tone.flac"));
        QCOMPARE(fixtures::loggedCalls(m_log).size(), 1);
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
    }

    void cancelWhenIdleChangesNothing()
    {
        fake(fixtures::passToFfmpeg());
        PathListInput files({m_wav});
        RecordingSink messages;
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.messages = &messages;
        SplitJob job(io);
        // A cancel made before run() has no effect: the run then writes all three pieces and ends
        // as Done.
        job.cancel();
        QCOMPARE(int(job.run().outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(fixtures::filesIn(m_out).size(), 3);
    }
};

// Builds a main() that runs the tests with a non-GUI Qt application, which lets QTimer and
// QProcess work without a display.
QTEST_GUILESS_MAIN(TestEncoderTool)
#include "test_encoder_tool.moc"
