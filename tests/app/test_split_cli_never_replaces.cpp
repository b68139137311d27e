// SPDX-License-Identifier: GPL-3.0-or-later
// Every file tessaline-split writes, against a file already at its path:
// the file stays as it was, and the run says why it wrote nothing there.

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

class TestSplitCliNeverReplaces : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    using Result = tessaline::test::CliResult;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=r=44100:d=6", "-ac", "2",
                                  "-sample_fmt", "s16", m_dir.filePath("song.flac")}));
        QVERIFY(fixtures::ffmpeg(
            {"-f", "lavfi", "-i", "sine=r=44100:d=6", "-ac", "2", m_dir.filePath("song.wav")}));
    }

    void init()
    {
        QDir(m_dir.filePath("out")).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath("out")));
        for (const char *name : {"victim.flac", "album.cue", "gone.png", "made.png"})
            QFile::remove(m_dir.filePath(name));
    }

    void existingFileStays_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("inTheWay"); // made before the run, under the temporary folder
        QTest::addColumn<QString>("kind");     // file, link (dangling) or input
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // a whole line of stderr or stdout
        const QString piece = "song.flac: 1 of its 3 pieces is already in the output folder (the "
                              "first: song-0002.%1); none was written and nothing was replaced";
        QTest::newRow("FLAC piece, re-encoded")
            << QStringList{"--parts", "3", "--out", "out", "song.flac"} << "out/song-0002.flac"
            << "file" << 1 << piece.arg("flac");
        QTest::newRow("FLAC piece, copied")
            << QStringList{"--copy", "--parts", "3", "--out", "out", "song.flac"}
            << "out/song-0002.flac"
            << "file" << 1 << piece.arg("flac");
        QTest::newRow("ffmpeg piece")
            << QStringList{"--every", "0:02", "--out", "out", "song.wav"} << "out/song-0002.wav"
            << "file" << 1 << QString(piece).replace("song.flac:", "song.wav:").arg("wav");
        const QString plot = "tessaline-split: %1 already exists; --plot never replaces a file, "
                             "name a new one for the picture.";
        const QStringList dry{"--dry-run", "--every", "0:02", "--plot"};
        QTest::newRow("plot over another FLAC file")
            << dry + QStringList{"victim.flac", "song.flac"} << "victim.flac"
            << "file" << 2 << plot.arg("victim.flac");
        QTest::newRow("plot over a cue sheet")
            << dry + QStringList{"album.cue", "song.flac"} << "album.cue"
            << "file" << 2 << plot.arg("album.cue");
        QTest::newRow("plot over its own input")
            << dry + QStringList{"song.flac", "song.flac"} << "song.flac"
            << "input" << 2 << plot.arg("song.flac");
        QTest::newRow("plot through a dangling link")
            << dry + QStringList{"gone.png", "song.flac"} << "gone.png"
            << "link" << 2 << plot.arg("gone.png");
    }
    void existingFileStays()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, inTheWay);
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(inTheWay);
        if (kind == "file")
            QVERIFY(fixtures::writeAll(path, "kept"));
        else if (kind == "link")
            QVERIFY(QFile::link(m_dir.filePath("made.png"), path));
        const QByteArray before = fixtures::readAll(path);

        const Result result = tessaline::test::runSplitCli(m_dir.path(), arguments);
        QCOMPARE(result.code, code);
        const QStringList lines = QString(result.err + result.out).split(u'\n');
        QVERIFY2(lines.contains(message) ||
                     std::any_of(lines.cbegin(), lines.cend(),
                                 [&](const QString &line) { return line.endsWith(message); }),
                 qPrintable(result.err + result.out));
        if (kind == "link") {
            QVERIFY(QFileInfo(path).isSymLink());
            QVERIFY(!QFile::exists(m_dir.filePath("made.png")));
        } else {
            QCOMPARE(fixtures::readAll(path), before);
        }
        if (code == 2) {
            // Refused before the audio was read: no plan was printed.
            QCOMPARE(result.out, QString());
            QCOMPARE(lines.size(), 2); // one line and its end
        }
        QCOMPARE(fixtures::filesIn(m_dir.filePath("out")).size(),
                 inTheWay.startsWith("out/") ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestSplitCliNeverReplaces)
#include "test_split_cli_never_replaces.moc"
