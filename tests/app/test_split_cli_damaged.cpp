// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split on inputs that are not what they seem: FLAC files cut off
// by an interrupted download or copy, and names of pipes, devices and sockets.
// The run ends promptly with its verdict; the pieces hold all the audio the
// whole frames decode to, in both ways of cutting.

#include "audio_fixtures.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Long enough for a run on a few seconds of audio on a busy machine; a run
// that spins ends here as a failure rather than holding the test.
constexpr int PromptMs = 30000;

} // namespace

class TestSplitCliDamaged : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_out;

    using Result = tessaline::test::CliResult;

    Result run(const QStringList &arguments) const
    {
        return tessaline::test::runSplitCli(m_dir.path(), arguments, PromptMs);
    }

    // The audio a file's pieces hold, joined in their order.
    std::vector<FLAC__int32> joinedPieces() const
    {
        std::vector<FLAC__int32> joined;
        for (const QString &piece : fixtures::filesIn(m_out)) {
            const fixtures::Decoded decoded = fixtures::decodeFlac(m_out + u'/' + piece);
            joined.insert(joined.end(), decoded.samples.begin(), decoded.samples.end());
        }
        return joined;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // 6 s of a tone: fixed blocks of 4096 samples, as encoders write them.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=6", "-ac", "2",
                                  "-sample_fmt", "s16", m_dir.filePath("fixed.flac")}));
        // 6 s in blocks of 4096, then of 1152, each numbered by its first sample.
        QVERIFY(fixtures::makeVariableBlocksize(m_dir.filePath("variable.flac"), 44100, 2,
                                                4096 * 40, 264600 - 4096 * 40));
        m_out = m_dir.filePath("out");
    }

    void init()
    {
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    // Cut off 1 to 10 bytes into a frame, the file has a sync code or part of
    // a frame's header after its last whole frame. Every option that counts
    // the frames first once left one thread spinning at the end of the file.
    void endsPromptlyWhenCutOffInAFrame_data()
    {
        QTest::addColumn<QString>("shape");    // fixed or variable
        QTest::addColumn<int>("frameFromEnd"); // 1: the last frame
        QTest::addColumn<int>("bytesIn");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("pieces");
        for (const char *shape : {"fixed", "variable"}) {
            for (const int bytes : {1, 2, 5, 10})
                QTest::addRow("%s, %d bytes into the last frame, --parts 3", shape, bytes)
                    << shape << 1 << bytes << QStringList{"--parts", "3"} << 3;
            QTest::addRow("%s, 1 byte into a frame half way, --parts 3", shape)
                << shape << 30 << 1 << QStringList{"--parts", "3"} << 3;
            QTest::addRow("%s, --at", shape) << shape << 1 << 1 << QStringList{"--at", "0:02"} << 2;
            QTest::addRow("%s, --number", shape)
                << shape << 1 << 3 << QStringList{"--every", "0:02", "--number"} << 3;
            QTest::addRow("%s, --name {n}", shape)
                << shape << 1 << 4 << QStringList{"--every", "0:02", "--name", "{n}"} << 3;
            QTest::addRow("%s, --min-last", shape)
                << shape << 1 << 6 << QStringList{"--every", "0:02", "--min-last", "1"} << 3;
            QTest::addRow("%s, --copy", shape)
                << shape << 1 << 1 << QStringList{"--copy", "--parts", "3"} << 3;
        }
    }
    void endsPromptlyWhenCutOffInAFrame()
    {
        QFETCH(QString, shape);
        QFETCH(int, frameFromEnd);
        QFETCH(int, bytesIn);
        QFETCH(QStringList, options);
        QFETCH(int, pieces);
        const QString input = m_dir.filePath("cut.flac");
        const QList<qint64> frames = fixtures::frameOffsets(m_dir.filePath(shape + ".flac"));
        QVERIFY(frames.size() > 40);
        QFile::remove(input);
        QVERIFY(QFile::copy(m_dir.filePath(shape + ".flac"), input));
        // frames.last() is where the last frame ends.
        const qint64 frameStart = frames.at(frames.size() - 1 - frameFromEnd);
        QVERIFY(QFile::resize(input, frameStart + bytesIn));
        const fixtures::Decoded reference = fixtures::decodeFlac(input);

        const Result result = run(options + QStringList{"--out", "out", "cut.flac"});
        QVERIFY2(result.code != -1, "the run did not end");
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains("cut short"), qPrintable(result.err));
        QCOMPARE(fixtures::filesIn(m_out).size(), pieces);
        // Every whole frame's audio is in the pieces, and nothing more.
        const std::vector<FLAC__int32> joined = joinedPieces();
        QCOMPARE(joined.size(), reference.samples.size());
        QVERIFY(joined == reference.samples);
    }

    // Each damaged shape gets one verdict, whichever way it is cut: the same
    // exit status, the same pieces (the audio of the whole frames), the same
    // words. Once a wrong rate in the header was re-encoded into every piece
    // ("verified", playing 8.8 % fast), and a false sync code after the last
    // frame dropped the last piece in one way and not in the other.
    void oneVerdictInBothWays_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("said"); // in stdout or stderr
        const QString rate = "its frames are 44100 Hz, its header says 48000 Hz";
        const QString channels = "its frames have 2 channels, its header says 1 channel";
        const QString sync = "2 bytes after its last frame are no audio";
        const QString junk = "100 bytes after its last frame are no audio";
        for (const QStringList &plan :
             {QStringList{"--parts", "3"}, QStringList{"--every", "0:02"}}) {
            const QString name = plan.join(u' ');
            QTest::addRow("rate in the header differs, %s", qPrintable(name))
                << "rate" << plan << 1 << 0 << rate;
            QTest::addRow("channels in the header differ, %s", qPrintable(name))
                << "channels" << plan << 1 << 0 << channels;
            QTest::addRow("a false sync code after the audio, %s", qPrintable(name))
                << "sync" << plan << 0 << 3 << sync;
            QTest::addRow("junk after the audio, %s", qPrintable(name))
                << "junk" << plan << 0 << 3 << junk;
            // As the IETF's faulty files 06 and 07: once "not a FLAC file", and
            // handed to ffmpeg.
            QTest::addRow("a block before STREAMINFO, %s", qPrintable(name))
                << "padding first" << plan << 1 << 0
                << "its FLAC header is damaged (no STREAMINFO)";
            // Once "the file may be cut short".
            QTest::addRow("the first frame missing, %s", qPrintable(name))
                << "first" << plan << 1 << 0 << "a frame is missing here: ";
            QTest::addRow("cut off in a frame's header, %s", qPrintable(name))
                << "cut" << plan << 1 << 3 << "cut short";
        }
    }
    void oneVerdictInBothWays()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, plan);
        QFETCH(int, code);
        QFETCH(int, pieces);
        QFETCH(QString, said);
        const QString input = m_dir.filePath("shape.flac");
        QFile::remove(input);
        QVERIFY(QFile::copy(m_dir.filePath("fixed.flac"), input));
        QVERIFY(QFile::setPermissions(input, QFile::ReadOwner | QFile::WriteOwner));
        const fixtures::Decoded whole = fixtures::decodeFlac(input);
        if (shape == "rate") {
            QVERIFY(fixtures::setHeaderFormat(input, 48000, 2));
        } else if (shape == "channels") {
            QVERIFY(fixtures::setHeaderFormat(input, 44100, 1));
        } else if (shape == "padding first") {
            QByteArray bytes = fixtures::readAll(input);
            bytes.insert(4, QByteArray("\x01\x00\x00\x04\x00\x00\x00\x00", 8));
            QVERIFY(fixtures::writeAll(input, bytes));
        } else if (shape == "first") {
            const QList<qint64> frames = fixtures::frameOffsets(input);
            QByteArray bytes = fixtures::readAll(input);
            bytes.remove(frames.at(0), frames.at(1) - frames.at(0));
            QVERIFY(fixtures::writeAll(input, bytes));
        } else if (shape == "cut") {
            const QList<qint64> frames = fixtures::frameOffsets(input);
            QVERIFY(QFile::resize(input, frames.at(frames.size() - 2) + 3));
        } else {
            QFile file(input);
            QVERIFY(file.open(QIODevice::Append));
            file.write(shape == "sync" ? QByteArray("\xff\xf8", 2) : QByteArray(100, 'J'));
        }
        // What the whole frames decode to.
        std::vector<FLAC__int32> audio = whole.samples;
        if (shape == "cut")
            audio = fixtures::decodeFlac(input).samples;

        std::vector<FLAC__int32> firstJoined;
        QString firstWords;
        for (const bool copy : {false, true}) {
            init();
            const QStringList mode = copy ? QStringList{"--copy"} : QStringList();
            const Result result = run(mode + plan + QStringList{"--out", "out", "shape.flac"});
            const QString words = result.out + result.err;
            QVERIFY2(result.code != -1, "the run did not end");
            QVERIFY2(result.code == code, qPrintable(QString::number(result.code) + ": " + words));
            QVERIFY2(words.contains(said), qPrintable(words));
            QCOMPARE(fixtures::filesIn(m_out).size(), pieces);
            const std::vector<FLAC__int32> joined = joinedPieces();
            if (pieces > 0)
                QVERIFY(joined == audio);
            if (copy) {
                QVERIFY(joined == firstJoined);
                QCOMPARE(words.count(said), firstWords.count(said));
            }
            firstJoined = joined;
            firstWords = words;
        }
    }

    // A FIFO, a device or a socket where a file is named: opening or reading
    // it would wait for ever. Refused in one line before it is opened.
    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind"); // fifo, fifo+writer, socket or a device's path
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        const QString fifo = "it is a named pipe (FIFO), not a file";
        QTest::newRow("FIFO named .wav")
            << "fifo" << QStringList{"--out", "out", "special.wav"}
            << "tessaline-split: special.wav: " + fifo + "; nothing was read.";
        QTest::newRow("FIFO named .flac, --parts")
            << "fifo" << QStringList{"--parts", "3", "--out", "out", "special.flac"}
            << "tessaline-split: special.flac: " + fifo + "; nothing was read.";
        QTest::newRow("FIFO with a writer attached")
            << "fifo+writer" << QStringList{"--out", "out", "special.flac"}
            << "tessaline-split: special.flac: " + fifo + "; nothing was read.";
        QTest::newRow("FIFO as --at-file")
            << "fifo" << QStringList{"--at-file", "special.txt", "--out", "out", "fixed.flac"}
            << "tessaline-split: the file \"special.txt\" of --at-file cannot be read: " + fifo +
                   "\nTry 'tessaline-split --help' for more information.";
        QTest::newRow("FIFO as --cue=")
            << "fifo" << QStringList{"--cue=special.cue", "--out", "out"}
            << "tessaline-split: cue sheet special.cue: " + fifo + ".";
        QTest::newRow("socket")
            << "socket" << QStringList{"--out", "out", "special.flac"}
            << "tessaline-split: special.flac: it is a socket, not a file; nothing was read.";
        QTest::newRow("device")
            << "/dev/zero" << QStringList{"--out", "out", "/dev/zero"}
            << "tessaline-split: /dev/zero: it is a device, not a file; nothing was read.";
    }
    void refusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QString name;
        for (const QString &argument : arguments)
            if (argument.contains("special"))
                name = argument.mid(argument.indexOf(u'=') + 1);
        const QByteArray path = QFile::encodeName(m_dir.filePath(name));
        int writer = -1;
        if (kind.startsWith("fifo")) {
            ::unlink(path.constData());
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            // Read and write: a writer that does not wait for a reader.
            if (kind == "fifo+writer")
                QVERIFY((writer = ::open(path.constData(), O_RDWR | O_NONBLOCK)) >= 0);
        } else if (kind == "socket") {
            ::unlink(path.constData());
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
            QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(socket);
        }
        const Result result = run(arguments);
        if (writer >= 0)
            ::close(writer);
        if (!name.isEmpty())
            ::unlink(path.constData());
        QVERIFY2(result.code != -1, "the run did not end");
        QCOMPARE(result.code, 2);
        QCOMPARE(result.err, line + u'\n');
        QCOMPARE(result.out, QString());
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSplitCliDamaged)
#include "test_split_cli_damaged.moc"
