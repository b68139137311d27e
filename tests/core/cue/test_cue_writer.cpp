// SPDX-License-Identifier: GPL-3.0-or-later
// A plan written as a cue sheet: CD frame times, exact or the nearest with
// the sample beside, the FILE line, and never a file replaced.

#include "core/cue/cue_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tessaline::CuePieceOut;

// Checks the three calls of tessaline's cue writer, each in its own slot. cueFrameTime turns a
// sample position at a given rate into a minutes:seconds:frames time of 75 CD frames per second,
// and reports whether the sample lies exactly on a frame. cueSheetText builds the whole sheet from
// the audio path, the sheet's folder, the rate and a list of pieces. writeCueSheet puts that text
// on disk and returns a Failure whose kind tells an existing file apart from a failed write.
class TestCueWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frameTimes_data()
    {
        QTest::addColumn<quint64>("sample");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("exact");
        QTest::newRow("start") << quint64(0) << 44100u << "00:00:00" << true;
        // At 44.1 kHz a CD frame is 44100 / 75 = 588 samples, so sample 588 is exactly frame 1.
        QTest::newRow("one CD frame") << quint64(588) << 44100u << "00:00:01" << true;
        // 587 / 588 is just under one frame: the nearest frame is 1, and the time is marked not
        // exact.
        QTest::newRow("a frame less one sample, nearest up")
            << quint64(587) << 44100u << "00:00:01" << false;
        // 589 / 588 is just over one frame: it rounds down to frame 1, and again is not exact.
        QTest::newRow("just past a frame, nearest down")
            << quint64(589) << 44100u << "00:00:01" << false;
        // 74 frames are still inside the first second, since the frame field runs from 0 to 74.
        QTest::newRow("74 frames") << quint64(74 * 588) << 44100u << "00:00:74" << true;
        // 44100 × 6000 samples is 6000 seconds, or 100 minutes: the minutes field widens to three
        // digits rather than wrapping.
        QTest::newRow("past 99 minutes") << quint64(44100) * 6000 << 44100u << "100:00:00" << true;
        // At 48 kHz a frame is 48000 / 75 = 640 samples.
        QTest::newRow("48 kHz frame") << quint64(640) << 48000u << "00:00:01" << true;
        // One sample short of a minute rounds up to 01:00:00, so the time is not exact.
        QTest::newRow("one minute at 96 kHz, less")
            << quint64(96000 * 60 - 1) << 96000u << "01:00:00" << false;
    }
    void frameTimes()
    {
        QFETCH(quint64, sample);
        QFETCH(unsigned, rate);
        QFETCH(QString, time);
        QFETCH(bool, exact);
        // onFrame starts as the opposite of the expected answer, so the check below passes only if
        // cueFrameTime actually writes it.
        bool onFrame = !exact;
        QCOMPARE(tessaline::cueFrameTime(sample, rate, &onFrame), time);
        QCOMPARE(onFrame, exact);
    }

    void sheetText()
    {
        // 44100 × 65 samples is 65 s, or 01:05:00. 44100 × 120 + 1 = 5292001 lies one sample past
        // 02:00:00, so that track gets a REM SAMPLE line with the exact sample beside the nearest
        // time. Double quotes inside a title come out as single quotes.
        const QString text =
            tessaline::cueSheetText("/music/Album.flac", "/music", 44100,
                                    {CuePieceOut{0, "Intro"}, CuePieceOut{44100 * 65, "Say \"hi\""},
                                     CuePieceOut{44100 * 120 + 1, ""}});
        QCOMPARE(text,
                 QStringLiteral("FILE \"Album.flac\" WAVE\n"
                                "  TRACK 01 AUDIO\n    TITLE \"Intro\"\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    TITLE \"Say 'hi'\"\n    INDEX 01 01:05:00\n"
                                "  TRACK 03 AUDIO\n    TITLE \"\"\n    REM SAMPLE 5292001\n"
                                "    INDEX 01 02:00:00\n"));
        // A sheet kept elsewhere names the audio by its whole path.
        QVERIFY(tessaline::cueSheetText("/music/Album.flac", "/tmp", 44100, {CuePieceOut{0, "A"}})
                    .startsWith("FILE \"/music/Album.flac\" WAVE\n"));
    }

    void neverReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("album.cue");
        // The failure tests false when the write succeeds. The sheet and the audio share a folder,
        // so the FILE line names the audio by its bare file name.
        QVERIFY(!tessaline::writeCueSheet(path, dir.filePath("album.flac"), 44100,
                                          {CuePieceOut{0, "A"}}));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray first = written.readAll();
        QVERIFY(first.startsWith("FILE \"album.flac\" WAVE\n"));
        // A second write to the same path, with a different title, must report Exists.
        const tessaline::Failure again = tessaline::writeCueSheet(path, dir.filePath("album.flac"),
                                                                  44100, {CuePieceOut{0, "B"}});
        QCOMPARE(again.kind, tessaline::FailureKind::Exists);
        // The file is still open from the first read, so rewinding it and reading again shows its
        // bytes are unchanged.
        written.seek(0);
        QCOMPARE(written.readAll(), first);
        // A folder that is not there: said, and nothing left behind.
        const tessaline::Failure missing =
            tessaline::writeCueSheet(dir.filePath("none/album.cue"), dir.filePath("album.flac"),
                                     44100, {CuePieceOut{0, "A"}});
        // The missing folder is reported as a Writing failure, not as Exists.
        QCOMPARE(missing.kind, tessaline::FailureKind::Writing);
    }
};

QTEST_APPLESS_MAIN(TestCueWriter)
#include "test_cue_writer.moc"
