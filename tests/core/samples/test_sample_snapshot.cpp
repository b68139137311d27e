// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"
#include "core/samples/sample_snapshot.h"
#include "core/settings/settings_store.h"
#include "sample_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Appends each code as one byte, so values 128 to 255 become negative chars but keep the same bit
// pattern; this lets the tables below spell bytes by number.
QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int code : codes)
        out.append(static_cast<char>(code));
    return out;
}

// Holds code points 1 to 255 and leaves out 0, matching the 1 to 255 range the scrambled text is
// checked against.
QString everyLatin1Character()
{
    QString text;
    for (int code = 1; code <= 255; ++code)
        text += QChar(code);
    return text;
}

// True for an empty text as well. The length checks use it because only pure ASCII input is
// expected to keep its length after scrambling.
bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 127)
            return false;
    return true;
}

// Turns the byte key into a QString so that scrambleText and unscrambleText get the key in the
// same form in every test.
const QString Key = QString::fromLatin1(SnapshotKey);

} // namespace

class TestSampleSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. Stored settings are forgotten and a fresh Samples folder is made, so
    // a snapshot or files from one test never leak into the next. m_temp itself lives as long as
    // the test object.
    void init()
    {
        forgetSettings();
        QVERIFY(m_temp.isValid());
        m_samples = m_temp.path() + QStringLiteral("/Samples");
        QVERIFY(remakeTree(m_samples));
    }

    // The sum wraps by subtracting 255, not 256, so no result is ever 0. For example, 200 + 100 =
    // 300 becomes 45, 155 + 100 = 255 stays, and 156 + 100 = 256 becomes 1.
    void scrambleWrapsAbove255_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::newRow("200 + 100 wraps to 45") << bytes({200}) << bytes({100}) << bytes({45});
        QTest::newRow("sum of exactly 255 stays") << bytes({155}) << bytes({100}) << bytes({255});
        QTest::newRow("sum of 256 gives 1") << bytes({156}) << bytes({100}) << bytes({1});
        // The key repeats across the text, so the third byte reuses the first key byte: 'c' + 'a'
        // = 99 + 97.
        QTest::newRow("key position cycles")
            << QByteArray("abc") << QByteArray("ab") << bytes({97 + 97, 98 + 98, 99 + 97});
        QTest::newRow("the recording key") << QByteArray("/a|") << QByteArray(SnapshotKey)
                                           << bytes({47 + 102, 97 + 101, 124 + 114});
        // An empty input stays empty; no key bytes are emitted on their own.
        QTest::newRow("empty text") << QByteArray() << QByteArray(SnapshotKey) << QByteArray();
    }

    void scrambleWrapsAbove255()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, scrambled);
        // Each row also checks the inverse, so scrambling and unscrambling must use the same wrap
        // rule.
        QCOMPARE(scrambleBytes(plain, key), scrambled);
        QCOMPARE(unscrambleBytes(scrambled, key), plain);
    }

    // The mirror of the wrap above: adding 255 brings results back into 1 to 255. For example, 45
    // - 100 = -55 becomes 200, and 100 - 100 = 0 becomes 255.
    void unscrambleWrapsBelow1_data()
    {
        QTest::addColumn<QByteArray>("scrambled");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("45 - 100 gives 200") << bytes({45}) << bytes({200});
        QTest::newRow("difference 0 gives 255") << bytes({100}) << bytes({255});
        QTest::newRow("difference 1 stays 1") << bytes({101}) << bytes({1});
    }

    void unscrambleWrapsBelow1()
    {
        QFETCH(QByteArray, scrambled);
        QFETCH(QByteArray, plain);
        QCOMPARE(unscrambleBytes(scrambled, bytes({100})), plain);
    }

    void everyByteValueRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("ferntail") << QByteArray(SnapshotKey);
        QTest::newRow("highest key byte") << bytes({255});
        QTest::newRow("lowest key byte") << bytes({1});
        QTest::newRow("three-byte key") << bytes({128, 7, 254});
    }

    // Uses every nonzero byte against keys at both ends of the range. This shows that no plain
    // byte maps to 0 and that the length never changes.
    void everyByteValueRoundTrips()
    {
        QFETCH(QByteArray, key);
        QByteArray all;
        for (int code = 1; code <= 255; ++code)
            all.append(static_cast<char>(code));
        const QByteArray scrambled = scrambleBytes(all, key);
        QCOMPARE(scrambled.size(), all.size());
        QVERIFY2(!scrambled.contains('\0'), "a scrambled byte of 0 would end the text");
        QCOMPARE(unscrambleBytes(scrambled, key), all);
    }

    void textsComeBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii path") << QStringLiteral("/opt/tessaline/Samples/01 Song.flac");
        QTest::newRow("two paths") << QStringLiteral("/a/Samples/x.flac|/a/Samples/y.flac");
        QTest::newRow("non-ascii letters")
            << QString::fromUtf8("/home/zoë/Música/Ünïcode Кириллица 日本語/trä.flac");
        QTest::newRow("outside the basic plane") << QString::fromUtf8("/tmp/🎵 song.flac");
        QTest::newRow("every latin-1 character") << everyLatin1Character();
    }

    // Through the real settings file: what is written is what is read back,
    // and it unscrambles to the very same text.
    void textsComeBackExactly()
    {
        QFETCH(QString, text);
        // Text scrambling must yield only code points 1 to 255, whatever the input. Characters
        // outside Latin-1, including ones past the basic plane, must still come back exactly; for
        // them only the round trip is checked, not the length.
        const QString scrambled = scrambleText(text, Key);
        for (const QChar c : scrambled)
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        if (isAscii(text))
            QCOMPARE(scrambled.size(), text.size());
        QCOMPARE(unscrambleText(scrambled, Key), text);

        // The negation treats a false return from save as success. The stored value is then read
        // back both raw and through SettingsStore to show that the settings file keeps every
        // scrambled character.
        QVERIFY(!SettingsStore().save(QStringLiteral("Snapshot"), scrambled));
        QCOMPARE(storedValue(QStringLiteral("Snapshot")).toString(), scrambled);
        QCOMPARE(unscrambleText(SettingsStore().get(QStringLiteral("Snapshot"), QString()), Key),
                 text);
    }

    // Expected order is natural order, with numbers compared by value, so "Track 2" comes before
    // "Track 10". Hidden and non-FLAC files are included, files in sub-folders are left out, and
    // an empty folder gives an empty list.
    void recordsTheFilesOfTheFolder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("two files in listing order")
            << QStringList{"b.flac", "a.flac"} << QStringList{"a.flac", "b.flac"};
        QTest::newRow("numbers by value") << QStringList{"Track 10.flac", "Track 2.flac"}
                                          << QStringList{"Track 2.flac", "Track 10.flac"};
        QTest::newRow("hidden file recorded too")
            << QStringList{".thumbnails.db"} << QStringList{".thumbnails.db"};
        QTest::newRow("any file, not only FLAC")
            << QStringList{"notes.txt"} << QStringList{"notes.txt"};
        QTest::newRow("sub-folders left out")
            << QStringList{"More/deep.flac", "top.flac"} << QStringList{"top.flac"};
        QTest::newRow("non-ascii names") << QStringList{QString::fromUtf8("Ünïcode.flac")}
                                         << QStringList{QString::fromUtf8("Ünïcode.flac")};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
    }

    void recordsTheFilesOfTheFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, recorded);
        QVERIFY(makeTree(m_samples, files));
        QStringList expected;
        for (const QString &name : recorded)
            expected << m_samples + u'/' + name;
        const QString plain = expected.join(u'|');

        QCOMPARE(sampleSnapshotText(m_samples), plain);
        // A trailing slash on the folder must give the same text, with no doubled separator in the
        // paths.
        QCOMPARE(sampleSnapshotText(m_samples + u'/'), plain);

        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_samples));
        const QVariant stored = storedValue(QStringLiteral("Snapshot"));
        // An empty listing must still write the key, as an empty string, so that "recorded
        // nothing" differs from "never recorded".
        QVERIFY2(stored.isValid(), "an empty list is stored as \"\", not left absent");
        QCOMPARE(stored.toString(), scrambleText(plain, Key));
        if (isAscii(plain))
            QCOMPARE(stored.toString().size(), plain.size());
        // Any non-empty snapshot must not be stored in plain form.
        if (!plain.isEmpty())
            QVERIFY(stored.toString() != plain);
        QCOMPARE(recordedSamples(settings), expected);
    }

    // A folder that does not exist is handled like an empty one: an empty string is stored and no
    // samples are returned.
    void missingFolderStoresEmptyText()
    {
        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_temp.path() + QStringLiteral("/NoSuchFolder")));
        QCOMPARE(storedValue(QStringLiteral("Snapshot")), QVariant(QString()));
        QVERIFY(recordedSamples(settings).isEmpty());
    }

    // A hidden file of the folder is a sample like any other.
    void loadingTwiceAddsEachSampleOnce()
    {
        QVERIFY(makeTree(m_samples, {"a.flac", "b.flac", ".hidden.flac"}));
        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_samples));
        const QStringList recorded = recordedSamples(settings);
        QCOMPARE(recorded.size(), 3);
        QVERIFY(recorded.contains(m_samples + "/.hidden.flac"));

        FileList list;
        list.add(QStringLiteral("/music/earlier.flac"));
        FakeMessages messages;
        FakeBrowser browser;
        // Loading twice must not add duplicate rows, yet the question is asked on each load. The
        // row that was already there stays first.
        loadSampleFiles(list, settings, messages, browser, m_samples);
        loadSampleFiles(list, settings, messages, browser, m_samples);

        QCOMPARE(rows(list), QStringList{"/music/earlier.flac"} + recorded);
        QCOMPARE(messages.questions, (QStringList{SampleQuestion, SampleQuestion}));
    }

    void deletedSampleIsSkippedSilently()
    {
        QVERIFY(makeTree(m_samples, {"a.flac", "b.flac", "c.flac"}));
        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_samples));
        QVERIFY(QFile::remove(m_samples + "/b.flac"));

        FileList list;
        FakeMessages messages;
        FakeBrowser browser;
        // The recorded b.flac no longer exists. It must be dropped with no information or report
        // message, while the usual single question is still asked.
        loadSampleFiles(list, settings, messages, browser, m_samples);

        QCOMPARE(rows(list), (QStringList{m_samples + "/a.flac", m_samples + "/c.flac"}));
        QVERIFY(messages.informations.isEmpty());
        QVERIFY(messages.reports.isEmpty());
        QCOMPARE(messages.questions.size(), 1);
    }

    void questionAskedEvenWhenNothingIsAdded_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("never recorded") << "absent";
        QTest::newRow("empty samples folder") << "empty";
        QTest::newRow("program moved after recording") << "moved";
    }

    // In all three cases nothing is added and no report is shown. The question is still asked, and
    // the stored snapshot is left as it was.
    void questionAskedEvenWhenNothingIsAdded()
    {
        QFETCH(QString, situation);
        SettingsStore settings;
        if (situation == "empty") {
            QVERIFY(!recordSampleSnapshot(settings, m_samples));
        } else if (situation == "moved") {
            QVERIFY(makeTree(m_samples, {"a.flac", "b.flac"}));
            QVERIFY(!recordSampleSnapshot(settings, m_samples));
            QVERIFY(QDir().rename(m_samples, m_samples + "-moved"));
        }
        const QString before = storedValue(QStringLiteral("Snapshot")).toString();

        FileList list;
        FakeMessages messages;
        FakeBrowser browser;
        loadSampleFiles(list, settings, messages, browser, m_samples);

        QCOMPARE(list.count(), 0);
        QCOMPARE(messages.questions, QStringList{SampleQuestion});
        QVERIFY(messages.reports.isEmpty());
        QCOMPARE(storedValue(QStringLiteral("Snapshot")).toString(), before);
        // Removes the renamed folder so later tests start clean. In the other two cases the folder
        // does not exist and nothing happens.
        QDir(m_samples + "-moved").removeRecursively();
    }

    void answerDecidesWhetherTheFolderIsShown_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("opened");
        QTest::newRow("yes") << true << 1;
        QTest::newRow("no") << false << 0;
    }

    // The browser is opened only on a yes answer, and then with the local-file URL of the samples
    // folder. The sample is added either way.
    void answerDecidesWhetherTheFolderIsShown()
    {
        QFETCH(bool, answer);
        QFETCH(int, opened);
        QVERIFY(makeTree(m_samples, {"a.flac"}));
        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_samples));

        FileList list;
        FakeMessages messages;
        messages.answer = answer;
        FakeBrowser browser;
        loadSampleFiles(list, settings, messages, browser, m_samples);

        QCOMPARE(list.count(), 1);
        QCOMPARE(browser.opened.size(), opened);
        if (opened)
            QCOMPARE(browser.opened.first(), QUrl::fromLocalFile(m_samples));
    }

    // Rows added by another command while the list is being decoded come first.
    void otherCommandsRunWhileDecoding()
    {
        QVERIFY(makeTree(m_samples, {"a.flac"}));
        SettingsStore settings;
        QVERIFY(!recordSampleSnapshot(settings, m_samples));

        FileList list;
        // The queued call runs only when the event loop handles events. Expecting the dropped row
        // first means loadSampleFiles must let pending events run before it appends its samples.
        QMetaObject::invokeMethod(
            &list, [&list] { list.add(QStringLiteral("/music/dropped.flac")); },
            Qt::QueuedConnection);
        FakeMessages messages;
        FakeBrowser browser;
        loadSampleFiles(list, settings, messages, browser, m_samples);

        QCOMPARE(rows(list), (QStringList{"/music/dropped.flac", m_samples + "/a.flac"}));
    }

    // The files the program ships sit beside the built program and are real,
    // tagged FLAC of 15 to 40 seconds.
    void shippedSamplesBesideTheBuiltProgram()
    {
        // The folder must resolve to the canonical Samples path next to the running executable.
        const QString folder = samplesFolder();
        QCOMPARE(
            folder,
            QFileInfo(QCoreApplication::applicationDirPath() + "/Samples").canonicalFilePath());
        const QStringList paths = sampleSnapshotText(folder).split(u'|');
        // The shipped set must hold three or four files. On failure, the found paths are printed
        // one per line.
        QVERIFY2(paths.size() >= 3 && paths.size() <= 4, qPrintable(paths.join(u'\n')));
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        QVERIFY2(!ffprobe.isEmpty(), "ffprobe (package ffmpeg) is needed");
        qint64 total = 0;
        for (const QString &path : paths) {
            total += QFileInfo(path).size();
            QProcess probe;
            // With these options ffprobe prints plain key=value lines: the codec, the duration,
            // and the TITLE and ARTIST tags. Duration is read as the text after "duration=" up to
            // the end of its line.
            probe.start(ffprobe, {"-v", "error", "-show_entries",
                                  "stream=codec_name:format=duration:format_tags=TITLE,ARTIST",
                                  "-of", "default=noprint_wrappers=1", path});
            QVERIFY(probe.waitForFinished(30000));
            const QString out = QString::fromUtf8(probe.readAllStandardOutput());
            QVERIFY2(out.contains("codec_name=flac"), qPrintable(path + ": " + out));
            QVERIFY2(out.contains("TAG:TITLE=") && out.contains("TAG:ARTIST=Tessaline"),
                     qPrintable(path + ": " + out));
            const double seconds = out.section("duration=", 1).section(u'\n', 0, 0).toDouble();
            QVERIFY2(seconds >= 15 && seconds <= 40, qPrintable(path + ": " + out));
        }
        // All shipped samples together must stay under 1 MiB (1048576 bytes).
        QVERIFY2(total < 1024 * 1024, qPrintable(QString::number(total)));
    }

private:
    // FileList rows are numbered from 1 up to count(), so the loop is inclusive at both ends.
    static QStringList rows(const FileList &list)
    {
        QStringList out;
        for (int i = 1; i <= list.count(); ++i)
            out << list.pathAt(i);
        return out;
    }

    // One temporary directory serves every test. Only the Samples folder under it is remade in
    // init.
    QTemporaryDir m_temp;
    QString m_samples;
};

QTEST_GUILESS_MAIN(TestSampleSnapshot)
#include "test_sample_snapshot.moc"
