// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using tessaline::Failure;
using tessaline::FailureKind;
using tessaline::SettingsStore;

// Each test works on the settings file inside one temporary folder through the same SettingsStore
// calls the program makes; a save or setter whose Failure tests false has written successfully.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Fails every test at once if the temporary folder could not be made, since every path
        // below points into it.
        QVERIFY(m_config.isValid());
        // Pointing XDG_CONFIG_HOME at the temporary folder puts the store's file at iniPath(), as
        // storesUnderApplicationAndSection checks, instead of in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Removing the file the test before left makes each test start with no saved keys, which
        // absentKeyGivesDefault and the absent column of valuesKeepTheirKeys rely on.
        QFile::remove(iniPath());
    }

    // Removes the folder that failedWriteIsAFailure creates at the file's path; left there, it
    // would make every later write fail.
    void cleanup() { QDir(iniPath()).removeRecursively(); }

    void absentKeyGivesDefault()
    {
        SettingsStore store;
        // A default of any type comes back as text: the int 11 is given as "11".
        QCOMPARE(store.get("Combo1", 11), QString("11"));
        QCOMPARE(store.get("Snapshot", QString()), QString());
        QCOMPARE(store.get("Snapshot", "False"), QString("False"));
    }

    void emptyValueIsNotAbsent()
    {
        SettingsStore store;
        // An empty text must be stored as a key with an empty value; a get that fell back to its
        // default here would mean the empty value was taken for a missing key.
        QVERIFY(!store.save("Text1", ""));
        QCOMPARE(store.get("Text1", "/home/x/Desktop/"), QString(""));
    }

    // Texts that carry INI syntax (commas, quotes, semicolons, equals signs, brackets,
    // backslashes, a leading # or ;), a leading @, blanks at both ends, line breaks, tabs,
    // non-ASCII letters and control or high Latin-1 characters; each must come back unchanged.
    void valuesRoundTripExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << "11";
        QTest::newRow("negative") << "-1";
        QTest::newRow("folder") << "/home/user/Out/";
        QTest::newRow("comma") << "/music/a, b/";
        QTest::newRow("at sign") << "@Variant(x)";
        QTest::newRow("quotes and semicolon") << "/x/\"q\";=[y]/";
        QTest::newRow("non-ascii") << QString::fromUtf8("/música/Ünïcode/日本/");
        QTest::newRow("blanks around") << "  /out/ x  ";
        QTest::newRow("backslashes") << "C:\\Out\\";
        QTest::newRow("line break and tab") << "/a\nb\tc/";
        QTest::newRow("hash, semicolon at the start") << "#x;y";
        QTest::newRow("bytes as latin-1") << QString::fromLatin1("\x01\x7f\x80\xff|");
    }

    void valuesRoundTripExactly()
    {
        QFETCH(QString, value);
        SettingsStore store;
        QVERIFY(!store.save("LastFolder", value));
        // The default "default" differs from every row's value, so a key that was not found fails
        // the compare.
        QCOMPARE(store.get("LastFolder", "default"), value);
    }

    void storesUnderApplicationAndSection()
    {
        SettingsStore store;
        QVERIFY(!store.save("Extension", "flac"));
        QVERIFY(QFile::exists(iniPath()));
        // Reads the file with QSettings itself, so the check holds for the file on disk and not
        // only for the store's own reading: the key sits in a group named Tessaline.
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("Tessaline/Extension").toString(), QString("flac"));
    }

    void noCacheBetweenInstances()
    {
        SettingsStore first;
        SettingsStore second;
        // Two stores at once: each get must read what the other saved, in both directions, so
        // neither may answer from values it held since it was made.
        QVERIFY(!first.save("Combo1", "3"));
        QCOMPARE(second.get("Combo1", 11), QString("3"));
        QVERIFY(!second.save("Combo1", "4"));
        QCOMPARE(first.get("Combo1", 11), QString("4"));
    }

    // Another copy of the program shares the file: what it saved is what the
    // next get gives, and a save here keeps the keys it wrote.
    void anotherCopySharesTheFile()
    {
        SettingsStore store;
        QVERIFY(!store.save("Combo1", "3"));
        QCOMPARE(store.get("Combo1", 11), QString("3"));
        {
            // Rewrites the whole file as another running copy would; the closing brace closes the
            // QFile, so the text is on disk before the next get.
            QFile ini(iniPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[Tessaline]\nCombo1=17\nText1=/from/the/other/copy/\n");
        }
        // The store gives the new 17, not the 3 it saved itself.
        QCOMPARE(store.get("Combo1", 11), QString("17"));
        // After a save of another key, Text1 and Combo1 from the other copy must still be there:
        // the save has to keep keys this store never wrote.
        QVERIFY(!store.save("LastFolder", "/here"));
        QCOMPARE(store.get("Text1", "default"), QString("/from/the/other/copy/"));
        QCOMPARE(store.get("Combo1", 11), QString("17"));
        QCOMPARE(store.get("LastFolder", "default"), QString("/here"));
    }

    // Each value lands under the key the settings file has always used, so that
    // a file written by an earlier copy of the program is read as before.
    void valuesKeepTheirKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("absent"); // what the getter gives before any save

        // Combo1 has its own default of 11 and Text1 gives the default its caller passes; the
        // others give an empty text or, for LosslessCopy, "0" before anything is saved.
        QTest::newRow("interval index") << "Combo1"
                                        << "3"
                                        << "11";
        QTest::newRow("output folder") << "Text1"
                                       << "/out/put/"
                                       << "<default>";
        QTest::newRow("last folder") << "LastFolder"
                                     << "/music/"
                                     << "";
        QTest::newRow("last output choice") << "LastFolderDot"
                                            << "/chosen"
                                            << "";
        QTest::newRow("last file folder") << "LastFileFolder"
                                          << "/picked"
                                          << "";
        QTest::newRow("extension") << "Extension"
                                   << "flac"
                                   << "";
        QTest::newRow("lossless copy") << "LosslessCopy"
                                       << "1"
                                       << "0";
        // The snapshot text starts with a control character, so this row also checks that such a
        // text passes through the typed setter unchanged.
        QTest::newRow("sample snapshot") << "Snapshot"
                                         << "\x01scrambled"
                                         << "";
    }

    void valuesKeepTheirKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, absent);
        SettingsStore store;
        // The getter and setter for each key, as texts the file holds.
        const QHash<QString, std::function<QString()>> getters = {
            {"Combo1", [&] { return store.intervalIndex(); }},
            {"Text1", [&] { return store.outputFolder("<default>"); }},
            {"LastFolder", [&] { return store.lastFolder(); }},
            {"LastFolderDot", [&] { return store.get("LastFolderDot", QString()); }},
            {"LastFileFolder", [&] { return store.lastFileFolder(); }},
            {"Extension", [&] { return store.extension(); }},
            {"LosslessCopy", [&] { return QString(store.losslessCopy() ? "1" : "0"); }},
            {"Snapshot", [&] { return store.sampleSnapshot(); }}};
        // The setters turn the column's text into each one's own type: Combo1 goes through toInt
        // and LosslessCopy is true only for "1", so "3" and "1" must be written back as the same
        // text.
        const QHash<QString, std::function<Failure(const QString &)>> setters = {
            {"Combo1", [&](const QString &v) { return store.setIntervalIndex(v.toInt()); }},
            {"Text1", [&](const QString &v) { return store.setOutputFolder(v); }},
            {"LastFolder", [&](const QString &v) { return store.setLastFolder(v); }},
            {"LastFolderDot", [&](const QString &v) { return store.setLastOutputChoice(v); }},
            {"LastFileFolder", [&](const QString &v) { return store.setLastFileFolder(v); }},
            {"Extension", [&](const QString &v) { return store.setExtension(v); }},
            {"LosslessCopy", [&](const QString &v) { return store.setLosslessCopy(v == "1"); }},
            {"Snapshot", [&](const QString &v) { return store.setSampleSnapshot(v); }}};

        // Before any save each getter must give its absent value, which needs init to have removed
        // the file.
        QCOMPARE(getters.value(key)(), absent);
        QVERIFY(!setters.value(key)(stored));
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("Tessaline/" + key).toString(), stored);
        // Only the Tessaline group and only the one key: a setter may write nothing else and under
        // no other name.
        QCOMPARE(ini.childGroups(), QStringList{"Tessaline"});
        QCOMPARE(ini.allKeys(), QStringList{"Tessaline/" + key});
        // Reading back through the same getter closes the round trip from typed value to file and
        // back.
        QCOMPARE(getters.value(key)(), stored);
    }

    // A file edited by hand may hold anything but "1" for the lossless copy:
    // only "1" turns it on.
    void losslessCopyIsOnOnlyForOne()
    {
        SettingsStore store;
        // Each text is written through the raw save, as a hand edit would leave it; the text
        // itself names the failing case in the message.
        for (const char *text : {"0", "true", "yes", "", " 1", "2"}) {
            QVERIFY(!store.save("LosslessCopy", text));
            QVERIFY2(!store.losslessCopy(), text);
        }
        QVERIFY(!store.save("LosslessCopy", "1"));
        QVERIFY(store.losslessCopy());
    }

    // A settings file that cannot be written is a failure the caller shows,
    // naming the file; the next write is tried all the same.
    void failedWriteIsAFailure()
    {
        // With a folder at the file's path, every write of the file has to fail.
        QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
        SettingsStore store;
        // Three ways into the file: the raw save, a text setter and a bool setter; each must
        // report its own failure.
        const QList<std::function<Failure()>> writes = {
            [&] { return store.save("Combo1", "3"); },
            [&] { return store.setOutputFolder("/here"); },
            [&] { return store.setLosslessCopy(true); }};
        // The loop goes on after the first failure, so each later write is still tried against the
        // same folder and must fail the same way.
        for (const std::function<Failure()> &write : writes) {
            const Failure failure = write();
            QVERIFY(failure.kind == FailureKind::Writing);
            QVERIFY2(failure.text.startsWith("Cannot write the settings file " + iniPath()),
                     qPrintable(failure.text));
        }
    }

private:
    // The file name is used as it stands; the store's file has to appear exactly here inside the
    // temporary folder.
    QString iniPath() const { return m_config.path() + "/Vorundel.ini"; }
    // Made once with the test object and shared by every test; init clears its file before each
    // one.
    QTemporaryDir m_config;
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
