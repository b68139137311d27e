// SPDX-License-Identifier: GPL-3.0-or-later
// How a run ends, told as it is: for each way a file can end (whole, damaged
// after some pieces, cut short, unreadable, refused, stopped), in both ways
// of cutting FLAC, the closing text (the window's and the command line's)
// and the JSON summary count the same pieces and files.

#include "audio_fixtures.h"
#include "core/run/cut_options.h"
#include "core/run/input_list.h"
#include "core/run/split_job.h"
#include "core/tools/duration_probe.h"
#include "flac_fixtures.h"
#include "recording_sink.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessaline;

class TestSplitOutcomes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_whole;     // 12 s
    QString m_damaged;   // 15 s, a frame at 7.5 s damaged
    QString m_truncated; // 15 s, the last 40 % of its bytes gone
    QString m_junk;      // "fLaC" and nothing readable after it
    QString m_tagged;    // 12 s, its tag block claims 16 tags and holds 1
    int m_tagLength = 0; // the length of whole.flac's tag block, the second block
    QString m_out;

    // The inputs cut every 5 s into a fresh output folder, encoded again or copied.
    SplitResult cutEveryFive(const QStringList &inputs, bool copy)
    {
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        PathListInput files(inputs);
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.copyFrames = [copy] { return copy; };
        SplitJob job(io);
        return job.run();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ensureUtf8Locale();
        // Not the usual 022, so that a piece left at its partial file's 0600
        // or given a fixed 0644 is told from a right one.
        ::umask(027);
        m_whole = m_dir.filePath("whole.flac");
        QVERIFY(fixtures::makeTone(m_whole, 12));
        const QString fifteen = m_dir.filePath("fifteen.flac");
        QVERIFY(fixtures::makeTone(fifteen, 15));
        QByteArray bytes = fixtures::readAll(fifteen);
        m_truncated = m_dir.filePath("truncated.flac");
        QVERIFY(fixtures::writeAll(m_truncated, bytes.left(bytes.size() * 6 / 10)));
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x5a);
        m_damaged = m_dir.filePath("damaged.flac");
        QVERIFY(fixtures::writeAll(m_damaged, bytes));
        // The tag block (after STREAMINFO's 4 + 34 bytes) claims 1000 bytes more
        // than it holds.
        QByteArray badBlock = fixtures::readAll(m_whole);
        QCOMPARE(badBlock.at(42) & 0x7f, 4);
        const int length = (quint8(badBlock.at(43)) << 16) | (quint8(badBlock.at(44)) << 8) |
                           quint8(badBlock.at(45));
        QVERIFY(length > 16 && length < 256);
        m_tagLength = length;
        badBlock[44] = char(((length + 1000) >> 8) & 0xff);
        badBlock[45] = char((length + 1000) & 0xff);
        badBlock[43] = char(((length + 1000) >> 16) & 0xff);
        QVERIFY(fixtures::writeAll(m_dir.filePath("badblock.flac"), badBlock));
        // The same block 16 bytes short of its data; the padding after it (the
        // last block) past the end of the file.
        QByteArray shortBlock = fixtures::readAll(m_whole);
        shortBlock[45] = char(length - 16);
        QVERIFY(fixtures::writeAll(m_dir.filePath("shortblock.flac"), shortBlock));
        QByteArray longPadding = fixtures::readAll(m_whole);
        const int padding = 46 + length;
        QCOMPARE(longPadding.at(padding), char(0x81));
        for (int i = 1; i <= 3; ++i)
            longPadding[padding + i] = char(0xff);
        QVERIFY(fixtures::writeAll(m_dir.filePath("longpadding.flac"), longPadding));
        m_junk = m_dir.filePath("junk.flac");
        QVERIFY(fixtures::writeAll(m_junk, QByteArray("fLaC") + QByteArray(64, '\x07')));
        m_tagged = m_dir.filePath("tagged.flac");
        QVERIFY(fixtures::makeTone(m_tagged, 12));
        QVERIFY(fixtures::replaceBlock(
            m_tagged, 4, fixtures::tagBlockData("fixture", 16, {"TITLE=Damaged tags"})));
        // Both: the damaged frame and the damaged tag block.
        const QString both = m_dir.filePath("bothdamaged.flac");
        QVERIFY(QFile::copy(fifteen, both));
        QVERIFY(fixtures::replaceBlock(
            both, 4, fixtures::tagBlockData("fixture", 16, {"TITLE=Damaged tags"})));
        bytes = fixtures::readAll(both);
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x5a);
        QVERIFY(fixtures::writeAll(both, bytes));
    }

    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    void closingTextAndJsonAgree_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<qint64>("parts"); // 0: every 0:05
        QTest::addColumn<bool>("stop");    // stopped after its first piece
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("line"); // a line of the closing text; empty: none
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("planned");
        QTest::addColumn<int>("written");
        const QString damagedHeadline =
            "Not every piece was written: 2 pieces failed, 0 files were skipped, 1 file is "
            "damaged; 1 of 1 file not split completely.";
        const QString everyWrittenDamaged = "Every piece was written, but 1 file did not "
                                            "decode cleanly: the pieces hold what the file "
                                            "decodes to.";
        const QString skippedHeadline = "Not every piece was written: 0 pieces failed, 1 file "
                                        "was skipped; 1 of 1 file not split completely.";
        // A wrong block length is said in the same words both ways: which
        // block, where, and what is wrong with it.
        const QString tagLengthWrong =
            "%1.flac: its metadata cannot be read: the length of its tag block (metadata block "
            "2, at byte 42), %2 bytes, is wrong: no metadata block starts after it";
        for (const bool copy : {false, true}) {
            const char *mode = copy ? "copy" : "re-encode";
            QTest::addRow("whole, %s", mode) << "whole" << copy << qint64(0) << false << "Done."
                                             << QString() << "whole" << 3 << 3;
            // The frames are counted before the cut, also for pieces of one
            // length: the audio ends at the damage, the piece it falls in is
            // kept with the audio before it, and "N of M" counts that audio.
            QTest::addRow("damaged after 1 piece, %s", mode)
                << "damaged" << copy << qint64(0) << false << everyWrittenDamaged
                << "damaged.flac: 2 of 2 pieces written; "
                << "damaged" << 2 << 2;
            // The whole frames before the cut are planned in 3 parts and written.
            QTest::addRow("cut short, 3 parts, %s", mode)
                << "truncated" << copy << qint64(3) << false
                << "Every piece was written, but 1 file did not decode cleanly: the pieces hold "
                   "what the file decodes to."
                << "truncated.flac: 3 of 3 pieces written; "
                << "damaged" << 3 << 3;
            QTest::addRow("unreadable, %s", mode)
                << "junk" << copy << qint64(0) << false << skippedHeadline << "junk.flac: "
                << "skipped" << 0 << 0;
            QTest::addRow("a block length that is wrong, %s", mode)
                << "badblock" << copy << qint64(0) << false << skippedHeadline
                << tagLengthWrong.arg("badblock").arg(m_tagLength + 1000) << "skipped" << 0 << 0;
            QTest::addRow("a block length too short, %s", mode)
                << "shortblock" << copy << qint64(0) << false << skippedHeadline
                << tagLengthWrong.arg("shortblock").arg(m_tagLength - 16) << "skipped" << 0 << 0;
            QTest::addRow("the last block past the end of the file, %s", mode)
                << "longpadding" << copy << qint64(0) << false << skippedHeadline
                << QString("longpadding.flac: its metadata cannot be read: its padding (metadata "
                           "block 3, at byte %1) claims 16777215 bytes, more than the file "
                           "holds: the length is wrong or the file is cut short")
                       .arg(46 + m_tagLength)
                << "skipped" << 0 << 0;
            QTest::addRow("a tag block that claims more tags than it holds, %s", mode)
                << "tagged" << copy << qint64(0) << false
                << "Every piece was written, but 1 file did not decode cleanly"
                << "tagged.flac: 3 of 3 pieces written; its tag block is damaged: it claims 16 "
                   "tags and holds 1; the pieces carry the one that can be read"
                << "damaged" << 3 << 3;
            // The audio's damage first, the tag block's after it.
            QTest::addRow("a damaged frame and a damaged tag block, %s", mode)
                << "bothdamaged" << copy << qint64(0) << false << everyWrittenDamaged
                << "bothdamaged.flac: 2 of 2 pieces written; decoding failed in piece 2 at "
                   "00:00:07: the "
                   "frame's checksum does not match (damaged data); its tag block is damaged: it "
                   "claims 16 tags and holds 1; the pieces carry the one that can be read"
                << "damaged" << 2 << 2;
            QTest::addRow("refused, %s", mode)
                << "whole" << copy << qint64(1000000) << false << skippedHeadline
                << "whole.flac: it holds 529200 samples, fewer than the 1000000 pieces asked for"
                << "skipped" << 0 << 0;
            QTest::addRow("stopped, %s", mode) << "whole" << copy << qint64(0) << true
                                               << "Stopped: " << QString() << "stopped" << -1 << -1;
        }
    }
    void closingTextAndJsonAgree()
    {
        QFETCH(QString, file);
        QFETCH(bool, copy);
        QFETCH(qint64, parts);
        QFETCH(bool, stop);
        QFETCH(QString, headline);
        QFETCH(QString, line);
        QFETCH(QString, outcome);
        QFETCH(int, planned);
        QFETCH(int, written);
        const QString input = m_dir.filePath(file + ".flac");
        RecordingSink messages;
        PathListInput files({input});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.messages = &messages;
        io.workers = 1;
        io.copyFrames = [copy] { return copy; };
        io.flacOptions.parts = parts;
        SplitJob *running = nullptr;
        if (stop)
            io.pieceFinished = [&running](const QString &, qint64, const QString &,
                                          const QString &) { running->cancel(); };
        SplitJob job(io);
        running = &job;
        const SplitResult result = job.run();

        QVERIFY2(result.summary.startsWith(headline), qPrintable(result.summary));
        // Reasons in words, never libFLAC's names for them.
        QVERIFY2(!result.summary.contains("FLAC__"), qPrintable(result.summary));
        if (!line.isEmpty())
            QVERIFY2(result.summary.split(u'\n').filter(line).size() == 1,
                     qPrintable(result.summary));
        // The window shows the same text the command line prints.
        if (!stop)
            QCOMPARE(messages.infos.constLast(), result.summary);
        const QJsonObject json = QJsonDocument::fromJson(summaryJson(result)).object();
        QCOMPARE(json.value("summary").toString(), result.summary);
        const QJsonArray perFile = json.value("files").toArray();
        QCOMPARE(perFile.size(), 1);
        const QJsonObject one = perFile.at(0).toObject();
        QCOMPARE(one.value("input").toString(), input);
        QCOMPARE(one.value("outcome").toString(), outcome);
        const int made = int(fixtures::filesIn(m_out).size());
        QCOMPARE(result.piecesWritten, made);
        QCOMPARE(one.value("piecesWritten").toInt(), made);
        QCOMPARE(json.value("piecesWritten").toInt(), made);
        if (written >= 0)
            QCOMPARE(made, written);
        else
            QVERIFY(made >= 1);
        if (planned >= 0) {
            QCOMPARE(one.value("piecesPlanned").toInt(), planned);
            QCOMPARE(json.value("piecesPlanned").toInt(), planned);
            QCOMPARE(one.value("piecesFailed").toInt(), planned - written);
            QCOMPARE(json.value("piecesFailed").toInt(), planned - written);
            QCOMPARE(result.piecesFailed, planned - written);
        }
        QCOMPARE(json.value("filesFailed").toInt(),
                 outcome == "skipped" || outcome == "incomplete" ? 1 : 0);
        // A published piece has the mode any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        for (const QString &name : fixtures::filesIn(m_out)) {
            struct stat status;
            QCOMPARE(::stat(QFile::encodeName(m_out + u'/' + name).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, 0666 & ~mask);
        }
    }

    // libFLAC's decoder keeps the tags before a damage in the tag block, its
    // metadata reader none: both ways of cutting give the pieces what can be
    // read, and say what is wrong.
    void damagedTagBlockSameTagsBothWays_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QList<QByteArray>>("carried");
        QTest::addColumn<QString>("damage"); // empty: "Done."
        const QList<QByteArray> two{"TITLE=Two tags", "ARTIST=Someone"};
        QTest::newRow("sound") << fixtures::tagBlockData("fixture", 2, two) << two << QString();
        QTest::newRow("claims 16, holds 1")
            << fixtures::tagBlockData("fixture", 16, {"TITLE=Damaged tags"})
            << QList<QByteArray>{"TITLE=Damaged tags"}
            << "its tag block is damaged: it claims 16 tags and holds 1; the pieces carry the "
               "one that can be read";
        QTest::newRow("claims 3, holds 2")
            << fixtures::tagBlockData("fixture", 3, two) << two
            << "its tag block is damaged: it claims 3 tags and holds 2; the pieces carry the 2 "
               "that can be read";
        QTest::newRow("the second tag cut short by the block's end")
            << fixtures::tagBlockData("fixture", 2, two).chopped(3)
            << QList<QByteArray>{"TITLE=Two tags"}
            << "its tag block is damaged: it claims 2 tags and holds 1; the pieces carry the "
               "one that can be read";
        QTest::newRow("a tag that is no NAME=value")
            << fixtures::tagBlockData("fixture", 3, {"TITLE=Kept", "garbage"})
            << QList<QByteArray>{"TITLE=Kept"}
            << "its tag block is damaged: it claims 3 tags and holds 2; the pieces carry the "
               "one that can be read";
        QTest::newRow("the encoder's name runs past the block")
            << fixtures::tagBlockData("fixture", 1, {"TITLE=Lost"}).left(10) << QList<QByteArray>{}
            << "its tag block is damaged: it ends inside the name of its encoder; the pieces "
               "carry none of its tags";
    }
    void damagedTagBlockSameTagsBothWays()
    {
        QFETCH(QByteArray, block);
        QFETCH(QList<QByteArray>, carried);
        QFETCH(QString, damage);
        const QString input = m_dir.filePath("tags.flac");
        QVERIFY(fixtures::makeTone(input, 7, "Replaced"));
        QVERIFY(fixtures::replaceBlock(input, 4, block));
        for (const bool copy : {false, true}) {
            const SplitResult result = cutEveryFive({input}, copy);
            QVERIFY2(result.piecesWritten == 2, qPrintable(result.summary));
            for (const char *piece : {"tags-0001.flac", "tags-0002.flac"})
                QCOMPARE(fixtures::commentFields(m_out + u'/' + QLatin1String(piece)), carried);
            if (damage.isEmpty()) {
                QCOMPARE(result.summary, QString("Done."));
                continue;
            }
            QCOMPARE(result.outcome, SplitResult::Outcome::Failed);
            QVERIFY2(result.summary.endsWith("\n" + input + ": 2 of 2 pieces written; " + damage),
                     qPrintable(result.summary));
            QCOMPARE(result.files.constFirst().reason, damage);
        }
    }

    // A picture that libFLAC's encoder refuses to write (its MIME type holds
    // a control character) once failed every re-encoded piece and went into
    // every copied one: both ways leave it out and say so.
    void damagedPictureLeftOutBothWays()
    {
        const QString input = m_dir.filePath("picture.flac");
        QVERIFY(fixtures::makeTone(input, 7));
        const QByteArray mime("image/\x01png");
        QByteArray picture;
        QDataStream out(&picture, QIODevice::WriteOnly);
        out << quint32(3) << quint32(mime.size());
        out.writeRawData(mime.constData(), int(mime.size()));
        out << quint32(0) << quint32(1) << quint32(1) << quint32(24) << quint32(0) << quint32(4);
        out.writeRawData("\x89PNG", 4);
        QVERIFY(fixtures::insertBlock(input, 6, picture));
        for (const bool copy : {false, true}) {
            const SplitResult result = cutEveryFive({input}, copy);
            QVERIFY2(result.piecesWritten == 2, qPrintable(result.summary));
            for (const char *piece : {"picture-0001.flac", "picture-0002.flac"})
                QVERIFY(fixtures::blocksOfType(m_out + u'/' + QLatin1String(piece), 6).isEmpty());
            QCOMPARE(result.outcome, SplitResult::Outcome::Failed);
            QVERIFY2(result.summary.endsWith(input +
                                             ": 2 of 2 pieces written; its picture block is "
                                             "damaged (mime type string must contain only "
                                             "printable ascii characters (0x20-0x7e)); the "
                                             "pieces carry no copy of it"),
                     qPrintable(result.summary));
        }
    }

    // A damaged file whose pieces are all in the way and a whole one: each
    // is one file of the run, refused before any of its audio is read.
    void everyFileCountsOnce_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("re-encode") << false;
        QTest::newRow("copy") << true;
    }
    void everyFileCountsOnce()
    {
        QFETCH(bool, copy);
        // Pieces of both files already there: every piece is refused.
        for (const char *name : {"damaged-0001.flac", "damaged-0002.flac", "damaged-0003.flac",
                                 "whole-0001.flac", "whole-0002.flac", "whole-0003.flac"})
            QVERIFY(fixtures::writeAll(m_out + u'/' + QLatin1String(name), "kept"));
        PathListInput files({m_damaged, m_whole});
        SplitJobIo io;
        io.files = &files;
        io.interval = [] { return SplitInterval::every(5); };
        io.outputFolder = [this] { return m_out; };
        io.copyFrames = [copy] { return copy; };
        SplitJob job(io);
        const SplitResult result = job.run();
        QVERIFY2(result.summary.startsWith("Not every piece was written: 0 pieces failed, 2 "
                                           "files were skipped; 2 of 2 files not split "
                                           "completely.\n\n" +
                                           m_damaged +
                                           ": 3 of its 3 pieces are already in the output "
                                           "folder (the first: damaged-0001.flac); none was "
                                           "written and nothing was replaced"),
                 qPrintable(result.summary));
        QCOMPARE(result.filesFailed, 2);
        QCOMPARE(result.piecesWritten, 0);
        QCOMPARE(result.files.size(), 2);
        for (const char *name : {"damaged-0001.flac", "whole-0003.flac"})
            QCOMPARE(fixtures::readAll(m_out + u'/' + QLatin1String(name)), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestSplitOutcomes)
#include "test_split_outcomes.moc"
