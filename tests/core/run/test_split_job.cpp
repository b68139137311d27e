// SPDX-License-Identifier: GPL-3.0-or-later
// The split run end to end, with the installed ffmpeg and libmediainfo on
// FLAC files made here.

#include "audio_fixtures.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/timing/split_timing.h"
#include "core/tools/duration_probe.h"
#include "flac_fixtures.h"
#include "recording_sink.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaline;

namespace {

struct Run
{
    RecordingSink messages;
    RecordingBar bar;
    RecordingPointer pointer;
    PathListInput files;
    QString interval = QStringLiteral(" Split Every 0:05");
    QString folder;
    QStringList asked;
    QString answer;

    SplitJobIo io()
    {
        SplitJobIo io;
        io.files = &files;
        io.interval = [this] {
            return SplitInterval::fromMenuIndex(int(intervalMenuTexts().indexOf(interval)),
                                                messages);
        };
        io.outputFolder = [this] { return folder; };
        io.askTime = [this](const QString &prompt, const QString &defaultText) {
            asked << prompt + u'|' + defaultText;
            return answer;
        };
        io.progress = &bar;
        io.messages = &messages;
        io.pointer = &pointer;
        return io;
    }

    SplitResult run()
    {
        SplitJob job(io());
        return job.run();
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSplitJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone;     // 12 s, titled
    QString m_png;      // 12 s with a PNG cover
    QString m_jpg;      // 12 s with a JPEG cover
    QString m_gif;      // 12 s with a GIF cover
    QString m_exact;    // 10 s: an exact multiple of 0:05
    QString m_unicode;  // a name with letters beyond ASCII
    QString m_optionly; // a name that looks like an option and a protocol
    QString m_out;

    QString fixture(const QString &name) const { return m_dir.filePath("in/" + name); }

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        qunsetenv("TESSALINE_FFMPEG");
        QVERIFY2(!fixtures::ffmpegPath().isEmpty(), "ffmpeg must be installed");
        QVERIFY(QDir(m_dir.path()).mkpath("in"));
        m_tone = fixture("tone.flac");
        QVERIFY(fixtures::makeTone(m_tone, 12));
        const QString png = m_dir.filePath("cover.png");
        const QString jpg = m_dir.filePath("cover.jpg");
        const QString gif = m_dir.filePath("cover.gif");
        QVERIFY(fixtures::makePicture(png, "red"));
        QVERIFY(fixtures::makePicture(jpg, "blue"));
        QVERIFY(fixtures::makePicture(gif, "green"));
        m_png = fixture("Png.Cover.flac");
        m_jpg = fixture("jpeg cover.FLAC");
        m_gif = fixture("gif.flac");
        QVERIFY(fixtures::attachCover(m_tone, png, m_png));
        QVERIFY(fixtures::attachCover(m_tone, jpg, m_jpg));
        QVERIFY(fixtures::attachGifByHand(m_tone, gif, m_gif));
        m_exact = fixture("exact.flac");
        QVERIFY(fixtures::makeTone(m_exact, 10));
        m_unicode = fixture("Chœur été – Ünïcode.flac");
        QVERIFY(fixtures::makeTone(m_unicode, 7, "Été"));
        m_optionly = fixture("-ss pipe:1.flac");
        QVERIFY(QFile::copy(m_tone, m_optionly));
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void checksStopTheRunBeforeAnything_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString noFolder = "Folder does not exist. Please select another folder.";
        QTest::newRow("empty list") << false << "OUT"
                                    << "No files added.";
        QTest::newRow("folder missing") << true << "OUT/nowhere" << noFolder;
        QTest::newRow("folder is a file") << true << "TONE" << noFolder;
        QTest::newRow("folder text empty") << true << "" << noFolder;
    }

    void checksStopTheRunBeforeAnything()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        Run run;
        if (withFile)
            run.files.paths() << m_tone;
        run.folder = folder.replace("OUT", m_out).replace("TONE", m_tone);
        SplitJob job(run.io());
        const SplitResult result = job.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::NotStarted));
        QCOMPARE(run.messages.infos, QStringList{message});
        QCOMPARE(result.summary, message);
        QVERIFY(run.messages.reports.isEmpty());
        QVERIFY(run.bar.texts.isEmpty());
        QVERIFY(run.pointer.changes.isEmpty());
        QVERIFY(!job.isBusy());
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
    }

    // Pieces named and numbered after their input, each holding its share of
    // the audio sample for sample, with the input's tags and picture.
    void piecesJoinToTheInputExactly_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("picture");
        QTest::newRow("plain") << m_tone
                               << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"}
                               << false;
        QTest::newRow("png cover, dots in name")
            << m_png
            << QStringList{"Png.Cover-0001.flac", "Png.Cover-0002.flac", "Png.Cover-0003.flac"}
            << true;
        QTest::newRow("jpeg cover, upper-case extension")
            << m_jpg
            << QStringList{"jpeg cover-0001.FLAC", "jpeg cover-0002.FLAC", "jpeg cover-0003.FLAC"}
            << true;
        // A GIF, which ffmpeg will not put into FLAC, is kept as well.
        QTest::newRow("gif cover")
            << m_gif << QStringList{"gif-0001.flac", "gif-0002.flac", "gif-0003.flac"} << true;
        // An exact multiple ends with a whole piece: no piece without audio.
        QTest::newRow("exact multiple")
            << m_exact << QStringList{"exact-0001.flac", "exact-0002.flac"} << false;
        QTest::newRow("non-ASCII name")
            << m_unicode
            << QStringList{"Chœur été – Ünïcode-0001.flac", "Chœur été – Ünïcode-0002.flac"}
            << false;
        QTest::newRow("name like an option and a protocol")
            << m_optionly
            << QStringList{"-ss pipe:1-0001.flac", "-ss pipe:1-0002.flac", "-ss pipe:1-0003.flac"}
            << false;
    }

    void piecesJoinToTheInputExactly()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, pieces);
        QFETCH(bool, picture);
        const QByteArray before = readAll(input);
        Run run;
        run.files.paths() << input;
        run.folder = m_out;
        const SplitResult result = run.run();
        QCOMPARE(result.summary, QString("Done."));
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(result.piecesWritten, pieces.size());
        QCOMPARE(run.messages.infos, QStringList{"Done."});
        QVERIFY(run.messages.reports.isEmpty());
        QStringList sorted = pieces;
        sorted.sort();
        QCOMPARE(fixtures::filesIn(m_out), sorted);

        QByteArray joined;
        const QByteArray cover = fixtures::pictureBytes(input);
        QCOMPARE(cover.isEmpty(), !picture);
        for (const QString &piece : pieces) {
            const QString path = m_out + '/' + piece;
            joined += fixtures::pcm(path);
            QCOMPARE(fixtures::titleTag(path), fixtures::titleTag(input));
            if (picture)
                QCOMPARE(fixtures::pictureBytes(path), cover);
        }
        QCOMPARE(joined.size(), fixtures::pcm(input).size());
        QVERIFY(joined == fixtures::pcm(input));
        QCOMPARE(readAll(input), before);

        QCOMPARE(run.bar.value(), 0);
        QCOMPARE(run.bar.text(), QString("Progress Bar"));
        QVERIFY(!run.pointer.isBusy());
        QVERIFY(run.pointer.changes.contains(true));
    }

    void barFollowsTheFilesAndEndsReset()
    {
        Run run;
        run.files.paths() << m_exact << m_unicode;
        run.folder = m_out + "/"; // a closing separator gives no doubled one
        run.interval = " Split Every 5:00";
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        // The bar moves with the audio done: 10 s, then 7 s more.
        QVERIFY(run.bar.values.size() >= 3);
        QCOMPARE(run.bar.values.first(), 0);
        QVERIFY(run.bar.values.contains(59));
        QCOMPARE(run.bar.values.last(), 0);
        const QList<int> during = run.bar.values.mid(0, run.bar.values.size() - 1);
        QVERIFY(std::is_sorted(during.begin(), during.end()));
        QCOMPARE(during.last(), 100);
        run.bar.texts.removeDuplicates();
        QCOMPARE(run.bar.texts,
                 (QStringList{"Processing: exact.flac", "Processing: Chœur été – Ünïcode.flac",
                              "Progress Bar"}));
        QCOMPARE(fixtures::filesIn(m_out),
                 (QStringList{"Chœur été – Ünïcode-0001.flac", "exact-0001.flac"}));
    }

    // A file the run did not write, such as the pieces of an earlier run, is
    // never deleted or replaced: the file fails before any of its audio is
    // read, in one line that says how many are in the way and the first.
    void anExistingFileIsNeverReplaced()
    {
        const QString old = m_out + "/exact-0001.flac";
        {
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an old piece");
        }
        Run run;
        run.files.paths() << m_exact;
        run.folder = m_out;
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(result.piecesWritten, 0);
        QCOMPARE(result.piecesFailed, 0);
        QCOMPARE(result.filesFailed, 1);
        QVERIFY2(result.summary.contains("\n" + m_exact +
                                         ": 1 of its 2 pieces is already in the output folder "
                                         "(the first: exact-0001.flac); none was written and "
                                         "nothing was replaced"),
                 qPrintable(result.summary));
        QCOMPARE(readAll(old), QByteArray("an old piece"));
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"exact-0001.flac"});
    }

    // The same file listed twice gives its pieces again, in place of the ones
    // the run made from it a moment before, whatever names them.
    void aFileListedTwiceIsSplitTwice_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("numbered") << QString() << QStringList{"exact-0001.flac", "exact-0002.flac"};
        QTest::newRow("named by a pattern")
            << "{name} {n} of {count}" << QStringList{"exact 1 of 2.flac", "exact 2 of 2.flac"};
    }
    void aFileListedTwiceIsSplitTwice()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, pieces);
        Run run;
        run.files.paths() << m_exact << m_exact;
        run.folder = m_out;
        SplitJobIo io = run.io();
        io.flacOptions.namePattern = pattern;
        SplitJob job(io);
        const SplitResult result = job.run();
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        QCOMPARE(result.piecesWritten, 4);
        QCOMPARE(fixtures::filesIn(m_out), pieces);
    }

    // The run's typed news, as the command line shows it: where the run
    // stands after each step, and each failure as it happens, before the run
    // ends, with the file's real name (its checks too).
    void progressAndFailuresAreTold()
    {
        const QString missing = fixture("missing.flac");
        const QString odd = fixture("odd\x1b[2J\nname.flac");
        QVERIFY(QFile::copy(m_exact, odd));
        Run run;
        run.files.paths() << m_tone << missing << odd;
        run.folder = m_out;
        QList<SplitProgress> steps;
        QStringList failures;
        SplitJobIo io = run.io();
        io.progressed = [&steps](const SplitProgress &now) { steps << now; };
        bool ended = false;
        io.failed = [&](const QString &input, qint64 piece, const QString &reason) {
            QVERIFY(!ended);
            failures << input + u'|' + QString::number(piece) + u'|' + reason;
        };
        SplitJob job(io);
        QObject::connect(&job, &SplitJob::finished, [&ended] { ended = true; });
        const SplitResult result = job.run();
        QFile::remove(odd);
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(failures, QStringList{missing + "|0|the file does not exist"});

        QVERIFY(!steps.isEmpty());
        QList<int> filesSeen;
        double runFraction = 0;
        for (const SplitProgress &step : steps) {
            QCOMPARE(step.files, 3);
            QCOMPARE(step.path, run.files.paths().at(step.file - 1));
            QVERIFY(step.fileFraction >= 0 && step.fileFraction <= 1);
            QVERIFY2(step.runFraction >= runFraction, "the run went backwards");
            runFraction = step.runFraction;
            if (filesSeen.isEmpty() || filesSeen.last() != step.file)
                filesSeen << step.file;
        }
        QCOMPARE(filesSeen, (QList<int>{1, 2, 3}));
        // The first file's length is read from its header: 12 s.
        QCOMPARE(qRound(steps.first().fileSeconds), 12);
        QVERIFY(std::any_of(steps.cbegin(), steps.cend(), [](const SplitProgress &step) {
            return step.file == 1 && step.fileFraction == 1.0;
        }));

        QCOMPARE(result.fileChecks.size(), 2);
        QCOMPARE(result.fileChecks.at(1).input, odd);
        QCOMPARE(result.fileChecks.at(1).verdict,
                 QString("verified, its audio matches the MD5 in its header"));
        // The shown checks keep the name on one line.
        QVERIFY(result.checks.at(1).startsWith(m_dir.path() + "/in/odd\\x1b[2J\\x0aname.flac: "));
        QVERIFY(!result.summaryRealNames.isEmpty());
        QVERIFY(result.summaryRealNames.contains(missing + ": the file does not exist"));
    }

    // A missing file and a file that is no audio are skipped and named at the
    // end; the files around them are still split, and the unreadable file does
    // not borrow the duration of the one before it.
    void unreadableInputsAreReportedAndOthersSplit()
    {
        const QString notes = fixture("notes.flac");
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("these are not sounds\n");
        }
        const QString missing = fixture("missing.flac");
        Run run;
        run.files.paths() << m_exact << notes << missing << m_unicode;
        run.folder = m_out;
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(result.filesFailed, 2);
        QCOMPARE(result.piecesFailed, 0);
        QCOMPARE(result.piecesWritten, 4);
        QCOMPARE(fixtures::filesIn(m_out),
                 (QStringList{"Chœur été – Ünïcode-0001.flac", "Chœur été – Ünïcode-0002.flac",
                              "exact-0001.flac", "exact-0002.flac"}));
        QCOMPARE(run.messages.infos, QStringList{result.summary});
        QVERIFY(!result.summary.contains("Done."));
        QVERIFY2(result.summary.contains("2 files were skipped"), qPrintable(result.summary));
        QVERIFY2(result.summary.contains(notes + ": it holds no audio that ffmpeg can read"),
                 qPrintable(result.summary));
        QVERIFY(result.summary.contains(missing + ": the file does not exist"));
        QCOMPARE(run.bar.text(), QString("Progress Bar"));
    }

    // The custom entry asks for every file; a cancelled or empty time skips the
    // file after the time reports instead of cutting pieces of no length.
    void customTimeIsAskedForEveryFile_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("reports");
        QTest::newRow("0:05") << "0:05" << 2 << 0;
        QTest::newRow("cancelled") << "" << 0 << 2;
        QTest::newRow("0:00") << "0:00" << 0 << 0;
        QTest::newRow("unreadable") << "1:30:00" << 0 << 1;
    }

    void customTimeIsAskedForEveryFile()
    {
        QFETCH(QString, answer);
        QFETCH(int, pieces);
        QFETCH(int, reports);
        Run run;
        run.files.paths() << m_exact << m_exact << m_exact;
        run.folder = m_out;
        run.interval = " Split Every X";
        run.answer = answer;
        const SplitResult result = run.run();
        QCOMPARE(run.asked, QStringList(3, "Enter Time (Default = 2 hours)|120:00"));
        QCOMPARE(run.messages.reports.size(), 3 * reports);
        for (const QString &report : run.messages.reports)
            QVERIFY(report.contains("in Quorvel2021/08/31.Split1.TimeToDouble at line "));
        QCOMPARE(fixtures::filesIn(m_out).size(), pieces);
        if (pieces > 0) {
            QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        } else {
            QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
            QCOMPARE(result.filesFailed, 3);
            QVERIFY(result.summary.contains("\"" + answer + "\" is not a usable interval"));
            QCOMPARE(run.messages.infos, QStringList{result.summary});
        }
    }

    // Choosing to stop at the time question (the window's Cancel) ends the
    // run there: the files before keep their pieces, no later file is split.
    void stopAtTheTimeQuestion()
    {
        Run run;
        run.files.paths() << m_exact << m_unicode << m_tone;
        run.folder = m_out;
        run.interval = " Split Every X";
        int asked = 0;
        SplitJobIo io = run.io();
        io.askTime = [&](const QString &, const QString &) -> std::optional<QString> {
            if (++asked == 2)
                return std::nullopt;
            return QString("0:05");
        };
        SplitJob job(io);
        const SplitResult result = job.run();
        QCOMPARE(asked, 2);
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Cancelled));
        QCOMPARE(result.piecesWritten, 2);
        QCOMPARE(result.summary, QString("Stopped: 2 pieces were written."));
        QCOMPARE(fixtures::filesIn(m_out), (QStringList{"exact-0001.flac", "exact-0002.flac"}));
        QVERIFY(run.messages.infos.isEmpty());
        QVERIFY(run.messages.reports.isEmpty());
        QVERIFY(!job.isBusy());
    }

    // Splitting into the inputs' own folder must not write a piece over a file
    // that is itself being split.
    void neverWritesOverAnInput()
    {
        QTemporaryDir here;
        const QString album = here.filePath("album.flac");
        const QString second = here.filePath("album-0001.flac");
        QVERIFY(fixtures::makeTone(album, 8));
        QVERIFY(fixtures::makeTone(second, 3, "Second"));
        const QByteArray secondBefore = readAll(second);
        Run run;
        run.files.paths() << album << second;
        run.folder = here.path() + "/./";
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(result.filesFailed, 1);
        QCOMPARE(readAll(second), secondBefore);
        QVERIFY2(result.summary.contains(album + ": 1 of its 2 pieces is already in the output "
                                                 "folder (the first: album-0001.flac)"),
                 qPrintable(result.summary));
        QCOMPARE(fixtures::filesIn(here.path()),
                 (QStringList{"album-0001-0001.flac", "album-0001.flac", "album.flac"}));
    }

    // Audio that is not FLAC keeps its codec: lossless audio is written again
    // in the same codec and sample format, cut to the sample; lossy audio is
    // copied packet for packet, never encoded a second time. Tags stay where
    // the container holds them; a name without an extension gives pieces
    // with the usual one of the content.
    void otherAudioKeepsItsCodec_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("encode"); // ffmpeg's options for the input
        QTest::addColumn<QString>("codec");      // codec and sample format of every piece
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("pieceName");

        QTest::newRow("8-bit WAV") << "u8.wav" << QStringList{"-c:a", "pcm_u8"} << "pcm_u8,u8"
                                   << true << true << "u8-0001.wav";
        QTest::newRow("float WAV") << "f32.wav" << QStringList{"-c:a", "pcm_f32le"}
                                   << "pcm_f32le,flt" << true << true << "f32-0001.wav";
        QTest::newRow("24-bit AIFF") << "s24.aiff" << QStringList{"-c:a", "pcm_s24be"}
                                     << "pcm_s24be,s32" << true << false << "s24-0001.aiff";
        QTest::newRow("24-bit ALAC")
            << "alac.m4a" << QStringList{"-c:a", "alac", "-sample_fmt", "s32p"} << "alac,s32p"
            << true << true << "alac-0001.m4a";
        QTest::newRow("WavPack") << "pack.wv" << QStringList{"-c:a", "wavpack"} << "wavpack,s16p"
                                 << true << true << "pack-0001.wv";
        QTest::newRow("TTA") << "t.tta" << QStringList{"-c:a", "tta"} << "tta,s16" << true << false
                             << "t-0001.tta";
        QTest::newRow("MP3") << "a.mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "96k"}
                             << "mp3,fltp" << false << true << "a-0001.mp3";
        QTest::newRow("AAC") << "aac.m4a" << QStringList{"-c:a", "aac", "-b:a", "64k"} << "aac,fltp"
                             << false << true << "aac-0001.m4a";
        QTest::newRow("Vorbis") << "v.ogg" << QStringList{"-c:a", "libvorbis"} << "vorbis,fltp"
                                << false << true << "v-0001.ogg";
        QTest::newRow("Opus") << "o.opus" << QStringList{"-c:a", "libopus"} << "opus,fltp" << false
                              << true << "o-0001.opus";
        QTest::newRow("WAV without an extension")
            << "bare" << QStringList{"-c:a", "pcm_s16le", "-f", "wav"} << "pcm_s16le,s16" << true
            << true << "bare-0001.wav";
        QTest::newRow("ALAC without an extension")
            << "noext" << QStringList{"-c:a", "alac", "-f", "ipod"} << "alac,s16p" << true << true
            << "noext-0001.m4a";
    }
    void otherAudioKeepsItsCodec()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, encode);
        QFETCH(QString, codec);
        QFETCH(bool, lossless);
        QFETCH(bool, tagged);
        QFETCH(QString, pieceName);
        QTemporaryDir here;
        const QString input = here.filePath(name);
        QVERIFY(fixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2",
                                             "-metadata", "title=Kept"} +
                                 encode + QStringList{input}));
        Run run;
        run.files.paths() << input;
        run.folder = m_out;
        const SplitResult result = run.run();
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        const QStringList pieces = fixtures::filesIn(m_out);
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(pieces.first(), pieceName);
        const auto probe = [](const QString &path, const QString &entries) {
            QByteArray out;
            fixtures::runTool(QStandardPaths::findExecutable("ffprobe"),
                              {"-v", "error", "-select_streams", "a:0", "-show_entries", entries,
                               "-of", "csv=p=0", path},
                              &out);
            return QString::fromUtf8(out).trimmed();
        };
        // The packets as they are stored, without any container around them.
        const auto packets = [](const QString &path) {
            QByteArray out;
            fixtures::ffmpeg({"-i", path, "-map", "0:a", "-c", "copy", "-f", "data", "-"}, &out);
            return out;
        };
        const QByteArray inputPackets = packets(input);
        QByteArray joined;
        for (const QString &piece : pieces) {
            const QString path = m_out + '/' + piece;
            QCOMPARE(probe(path, "stream=codec_name,sample_fmt"), codec);
            // Ogg keeps its tags with the stream, the other containers with the file.
            if (tagged)
                QCOMPARE(probe(path, "stream_tags=title:format_tags=title"), QString("Kept"));
            if (lossless)
                joined += fixtures::pcm(path);
            else
                QVERIFY2(inputPackets.contains(packets(path)), qPrintable(piece));
        }
        if (lossless)
            QCOMPARE(joined, fixtures::pcm(input));
    }

    // A cover picture stays in every piece of a container that holds one.
    void otherAudioKeepsItsPicture()
    {
        QTemporaryDir here;
        const QString plain = here.filePath("plain.mp3");
        const QString input = here.filePath("covered.mp3");
        const QString cover = here.filePath("cover.jpg");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=12", "-c:a", "libmp3lame", plain}));
        QVERIFY(fixtures::makePicture(cover, "blue"));
        QVERIFY(fixtures::ffmpeg({"-i", plain, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                                  "-disposition:v", "attached_pic", input}));
        Run run;
        run.files.paths() << input;
        run.folder = m_out;
        const SplitResult result = run.run();
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        const QByteArray picture = fixtures::pictureBytes(input);
        QVERIFY(!picture.isEmpty());
        for (const QString &piece : fixtures::filesIn(m_out))
            QCOMPARE(fixtures::pictureBytes(m_out + '/' + piece), picture);
    }

    // Two FLAC files of one name from different folders: when any piece of
    // the second would land on one of the first, none of the second's pieces
    // is written, not even those past the end of the first one's set.
    void flacOfTheSameNameFromAnotherFolderIsNotMixedIn()
    {
        QTemporaryDir here;
        QVERIFY(QDir(here.path()).mkpath("cd1"));
        QVERIFY(QDir(here.path()).mkpath("cd2"));
        const QString first = here.filePath("cd1/album.flac");
        const QString second = here.filePath("cd2/album.flac");
        QVERIFY(fixtures::makeTone(first, 8, "First"));
        QVERIFY(fixtures::makeTone(second, 14, "Second"));
        Run run;
        run.files.paths() << first << second;
        run.folder = m_out;
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(fixtures::filesIn(m_out), (QStringList{"album-0001.flac", "album-0002.flac"}));
        for (const QString &piece : fixtures::filesIn(m_out))
            QCOMPARE(fixtures::titleTag(m_out + '/' + piece), QString("First"));
        QCOMPARE(result.filesFailed, 1);
        QVERIFY2(result.summary.contains(
                     second +
                     ": not split: its piece album-0001.flac would replace the piece "
                     "made from " +
                     QFileInfo(first).canonicalFilePath() +
                     " (a file of the same name from another folder), so none of its pieces "
                     "were written"),
                 qPrintable(result.summary));
    }

    // Each file that cannot be split says why, in its own words.
    void reasonsSayWhatHappened_data()
    {
        QTest::addColumn<QString>("make"); // how the input is made, see reasonsSayWhatHappened
        QTest::addColumn<QString>("reason");
        QTest::newRow("an empty file name") << "empty"
                                            << "(row 1): an empty file name";
        QTest::newRow("missing") << "missing"
                                 << "IN: the file does not exist";
        QTest::newRow("a name that is not valid UTF-8")
            << "undecodable"
            << "IN: its name is not valid UTF-8, so the file cannot be opened by that name";
        QTest::newRow("a folder") << "folder"
                                  << "IN: it is a folder, not a file";
        QTest::newRow("no permission")
            << "closed"
            << "IN: the file exists but cannot be opened (Permission denied)";
        QTest::newRow("no audio") << "text"
                                  << "IN: it could not be read as audio (Invalid data "
                                     "found when processing input)";
        QTest::newRow("WAV of 0 samples") << "empty.wav"
                                          << "IN: it holds no audio (0 samples)";
        QTest::newRow("WAV shorter than 1 ms") << "short.wav"
                                               << "IN: it is shorter than 1 ms";
        QTest::newRow("FLAC of 0 samples")
            << "empty.flac"
            << "IN: its FLAC header gives 0 samples and it holds no audio";
        QTest::newRow("unreadable FLAC") << "broken.flac"
                                         << "IN: its metadata cannot be read";
    }
    void reasonsSayWhatHappened()
    {
        QFETCH(QString, make);
        QFETCH(QString, reason);
        QTemporaryDir here;
        QCOMPARE(chmod(QFile::encodeName(here.path()).constData(), 0755), 0);
        QString input = here.filePath(make);
        if (make == "empty") {
            input.clear();
        } else if (make == "undecodable") {
            // As the command line reads a name whose bytes are not UTF-8.
            input = QString::fromUtf8(QFile::encodeName(here.path()) + "/bad\xff.wav");
        } else if (make == "folder") {
            QVERIFY(QDir().mkpath(input));
        } else if (make == "closed" || make == "text") {
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("these are not sounds\n");
            file.close();
            QVERIFY(file.setPermissions(make == "closed" ? QFileDevice::Permissions()
                                                         : QFileDevice::ReadOwner));
        } else if (make.startsWith("empty.")) {
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "anullsrc", "-t", "0", input}));
        } else if (make.startsWith("short.")) {
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=0.0005", input}));
        } else if (make == "broken.flac") {
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("fLaC\0\0\0\x22", 8) + QByteArray(40, 'x'));
        }
        Run run;
        run.files.paths() << input;
        run.folder = here.path();
        SplitResult result;
        {
            // Root opens any file: the closed one must be tried as a user.
            const bool dropped = make == "closed" && geteuid() == 0 && seteuid(65534) == 0;
            result = run.run();
            if (dropped)
                QCOMPARE(seteuid(0), 0);
        }
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(result.filesFailed, 1);
        QCOMPARE(result.piecesWritten, 0);
        for (const QString &name : fixtures::filesIn(here.path()))
            QVERIFY2(!name.contains("-0001"), qPrintable(name));
        QVERIFY2(result.summary.contains("\n" + reason.replace("IN", input)),
                 qPrintable(result.summary));
    }

    // "piece N of M" never goes past M, also when the audio is an exact
    // multiple of the interval (10 s every 0:05: two pieces, no third).
    void pieceNumbersStayWithinTheCount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FLAC, re-encode") << "flac";
        QTest::newRow("FLAC, copy") << "copy";
        QTest::newRow("WAV through ffmpeg") << "wav";
    }
    void pieceNumbersStayWithinTheCount()
    {
        QFETCH(QString, kind);
        QString input = m_exact;
        if (kind == "wav") {
            input = m_dir.filePath("exact.wav");
            if (!QFile::exists(input))
                QVERIFY(fixtures::ffmpeg({"-i", m_exact, input}));
        }
        Run run;
        run.files.paths() << input;
        run.folder = m_out;
        SplitJobIo io = run.io();
        io.copyFrames = [kind] { return kind == "copy"; };
        QStringList told;
        io.pieceStarted = [&told](qint64 number, qint64 count) {
            told << QStringLiteral("%1 of %2").arg(number).arg(count);
        };
        SplitJob job(io);
        const SplitResult result = job.run();
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        told.removeDuplicates();
        QCOMPARE(told, (QStringList{"1 of 2", "2 of 2"}));
    }

    // A FLAC stream of any length from one sample on is one piece, exact to
    // the sample, in both ways of cutting.
    void shortFlacIsOnePiece_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("copy");
        for (const bool copy : {false, true}) {
            QTest::addRow("1 sample, %s", copy ? "copy" : "re-encode") << 1 << copy;
            QTest::addRow("0.5 ms, %s", copy ? "copy" : "re-encode") << 22 << copy;
        }
    }
    void shortFlacIsOnePiece()
    {
        QFETCH(int, samples);
        QFETCH(bool, copy);
        const QString raw = m_dir.filePath("short.raw"), input = m_dir.filePath("short.flac");
        QFile::remove(input);
        QVERIFY(fixtures::writeAll(raw, QByteArray(samples * 4, '\x11')));
        QVERIFY(fixtures::rawToFlac(raw, input, 16, 2, 44100));
        Run run;
        run.files.paths() << input;
        run.folder = m_out;
        SplitJobIo io = run.io();
        io.copyFrames = [copy] { return copy; };
        SplitJob job(io);
        const SplitResult result = job.run();
        QVERIFY2(result.outcome == SplitResult::Outcome::Done, qPrintable(result.summary));
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"short-0001.flac"});
        const fixtures::Decoded piece = fixtures::decodeFlac(m_out + "/short-0001.flac");
        QVERIFY(piece.ok);
        QCOMPARE(piece.length(), quint64(samples));
    }

    // The count is read once; a row that is gone when its turn comes is
    // skipped and named, the others are split.
    void rowRemovedDuringTheRunIsSkipped()
    {
        struct Shrinking : InputList
        {
            QString first;
            mutable int reads = 0;
            // Two rows at the start, one once the run is under way.
            int count() const override { return ++reads == 1 ? 2 : 1; }
            QString pathAt(int index) const override { return index == 1 ? first : QString(); }
        } files;
        files.first = m_exact;
        Run run;
        run.folder = m_out;
        SplitJobIo io = run.io();
        io.files = &files;
        SplitJob job(io);
        const SplitResult result = job.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Failed));
        QCOMPARE(result.piecesWritten, 2);
        QVERIFY2(result.summary.contains("(row 2): it is no longer in the list"),
                 qPrintable(result.summary));
    }

    // libmediainfo cannot open a non-ASCII path under the "C" character type
    // that a program started without LANG has; the helper every main() calls
    // sets a UTF-8 one.
    void durationOfANonAsciiPathNeedsTheUtf8Locale()
    {
        std::setlocale(LC_CTYPE, "C");
        QCOMPARE(probeDuration(m_unicode), 0.0);
        ensureUtf8Locale();
        QCOMPARE(probeDuration(m_unicode), 7.0);
    }

    void secondStartIsIgnoredWhileRunning()
    {
        // The bar's first change happens inside the run: start again from there.
        struct Reentering : RecordingBar
        {
            std::function<void()> onFirst;
            void setValue(int value) override
            {
                RecordingBar::setValue(value);
                if (onFirst)
                    std::exchange(onFirst, nullptr)();
            }
        } bar;
        Run run;
        run.files.paths() << m_exact;
        run.folder = m_out;
        SplitJobIo io = run.io();
        io.progress = &bar;
        SplitJob job(io);
        SplitResult inner;
        bool busyInside = false;
        bar.onFirst = [&] {
            busyInside = job.isBusy();
            inner = job.run();
        };
        const SplitResult outer = job.run();
        QVERIFY(busyInside);
        QCOMPARE(int(inner.outcome), int(SplitResult::Outcome::Ignored));
        QCOMPARE(int(outer.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(run.messages.infos, QStringList{"Done."});
        QCOMPARE(fixtures::filesIn(m_out).size(), 2);
        QVERIFY(!job.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestSplitJob)
#include "test_split_job.moc"
