// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split --dry-run --plot: a PNG of the asked size, and what it refuses.

#include "audio_fixtures.h"
#include "split_cli_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each test runs the split command on one of two sine fixtures that initTestCase writes once into
// m_dir; every writesThePicture row deletes the picture before its run, and every refuses row
// checks afterwards that none was made.
class TestSplitPlot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    using Result = tessaline::test::CliResult;

    Result run(const QStringList &arguments) const
    {
        // The refuses rows give bare names such as talk.flac and p.png, and refuses then looks for
        // them under m_dir, so these runs have to treat m_dir.path() as the folder those names are
        // in.
        return tessaline::test::runSplitCli(m_dir.path(), arguments);
    }

    // Hashes the whole file with SHA-256, or gives an empty array if it cannot be opened; two
    // missing files therefore hash alike.
    static QByteArray hashOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lasting 10.5 s, talk.flac cut --every 0:03 gives pieces at 0, 3, 6 and 9 s, the last 1.5
        // s long; the 3 s other.flac is only the second file of the "two files" row.
        QVERIFY(fixtures::ffmpeg(
            {"-f", "lavfi", "-i", "sine=r=44100:d=10.5", m_dir.filePath("talk.flac")}));
        QVERIFY(fixtures::ffmpeg(
            {"-f", "lavfi", "-i", "sine=r=44100:d=3", m_dir.filePath("other.flac")}));
    }

    void writesThePicture_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size");
        // No --plot-size is given, so 1600x400 is what the picture must measure when the option is
        // absent.
        QTest::newRow("default size") << QStringList{"--every", "0:03"} << QSize(1600, 400);
        QTest::newRow("800x200, moved cuts")
            << QStringList{"--every", "0:03", "--snap", "1", "--plot-size", "800x200"}
            << QSize(800, 200);
        // An upper-case X is taken as the separator as well.
        QTest::newRow("4 parts, 64x64")
            << QStringList{"--parts", "4", "--plot-size", "64X64"} << QSize(64, 64);
    }
    void writesThePicture()
    {
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        const QString png = m_dir.filePath("plot.png");
        // Removing the file first means image.load cannot pass on a picture left by an earlier
        // row.
        QFile::remove(png);
        const Result result =
            run(options + QStringList{"--dry-run", "--plot", png, m_dir.filePath("talk.flac")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // A dry run names the first piece on stdout, yet the check after the picture is compared
        // shows that it writes no piece.
        QVERIFY(result.out.contains("talk-0001.flac"));
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        QCOMPARE(image.size(), size);
        QVERIFY(!QFile::exists(m_dir.filePath("talk-0001.flac")));
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("without --dry-run")
            << QStringList{"--plot", "p.png", "talk.flac"} << "--plot goes with --dry-run only";
        QTest::newRow("size not WxH")
            << QStringList{"--dry-run", "--plot", "p.png", "--plot-size", "800", "talk.flac"}
            << "the size \"800\" of --plot-size cannot be used";
        // Here 32 pixels of width is refused while the 64x64 row above is accepted, so the
        // smallest allowed width lies between the two.
        QTest::newRow("size too small")
            << QStringList{"--dry-run", "--plot", "p.png", "--plot-size", "32x400", "talk.flac"}
            << "the size \"32x400\" of --plot-size cannot be used";
        QTest::newRow("two files")
            << QStringList{"--dry-run", "--plot", "p.png", "talk.flac", "other.flac"}
            << "--plot draws one file";
        // The picture's path is the input itself; refuses compares talk.flac's hash before and
        // after to show it was left as it was.
        QTest::newRow("the picture over its own input")
            << QStringList{"--dry-run", "--plot", "talk.flac", "talk.flac"}
            << "talk.flac already exists; --plot never replaces a file";
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QByteArray before = hashOf(m_dir.filePath("talk.flac"));
        const Result result = run(arguments);
        QVERIFY(result.code != 0);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // No refused case may leave a picture behind, not even a partial one.
        QVERIFY(!QFile::exists(m_dir.filePath("p.png")));
        QCOMPARE(hashOf(m_dir.filePath("talk.flac")), before);
    }
};

QTEST_GUILESS_MAIN(TestSplitPlot)
#include "test_split_plot.moc"
