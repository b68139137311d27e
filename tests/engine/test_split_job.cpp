// The split run end to end, with the installed ffmpeg and libmediainfo on
// FLAC files made here.

#include "audio_fixtures.h"
#include "engine/duration_probe.h"
#include "engine/input_list.h"
#include "engine/split_job.h"
#include "recording_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <clocale>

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
        io.interval = [this] { return SplitInterval::fromMenuEntry(interval, messages); };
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
    // never deleted or replaced: its piece fails and says why.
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
        QCOMPARE(result.piecesWritten, 1);
        QCOMPARE(result.piecesFailed, 1);
        QVERIFY2(result.summary.contains(m_exact +
                                         ", piece 1 (exact-0001.flac): exact-0001.flac "
                                         "already exists in the output folder; it was not "
                                         "replaced"),
                 qPrintable(result.summary));
        QCOMPARE(readAll(old), QByteArray("an old piece"));
        QCOMPARE(fixtures::filesIn(m_out), (QStringList{"exact-0001.flac", "exact-0002.flac"}));
    }

    // The same file listed twice gives its pieces again, in place of the ones
    // the run made from it a moment before.
    void aFileListedTwiceIsSplitTwice()
    {
        Run run;
        run.files.paths() << m_exact << m_exact;
        run.folder = m_out;
        const SplitResult result = run.run();
        QCOMPARE(int(result.outcome), int(SplitResult::Outcome::Done));
        QCOMPARE(result.piecesWritten, 4);
        QCOMPARE(fixtures::filesIn(m_out), (QStringList{"exact-0001.flac", "exact-0002.flac"}));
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
        QVERIFY(result.summary.contains(notes + ": its duration could not be read"));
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
        QCOMPARE(result.piecesFailed, 1);
        QCOMPARE(readAll(second), secondBefore);
        QVERIFY(result.summary.contains(album + ", piece 1 (album-0001.flac): not written"));
        QCOMPARE(fixtures::filesIn(here.path()),
                 (QStringList{"album-0001-0001.flac", "album-0001.flac", "album-0002.flac",
                              "album.flac"}));
    }

    // The count is read once; a row that is gone when its turn comes is
    // skipped and named, the others are split.
    void rowRemovedDuringTheRunIsSkipped()
    {
        struct Shrinking : InputList
        {
            QString first;
            int count() const override { return 2; }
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
        QCOMPARE(DurationProbe(m_unicode), 0.0);
        ensureUtf8Locale();
        QCOMPARE(DurationProbe(m_unicode), 7.0);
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
