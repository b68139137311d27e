#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using tessaline::SettingsStore;

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QFile::remove(iniPath());
    }

    void absentKeyGivesDefault()
    {
        SettingsStore store;
        QCOMPARE(store.get("Combo1", 11), QString("11"));
        QCOMPARE(store.get("Snapshot", QString()), QString());
        QCOMPARE(store.get("Snapshot", "False"), QString("False"));
    }

    void emptyValueIsNotAbsent()
    {
        SettingsStore store;
        store.save("Text1", "");
        QCOMPARE(store.get("Text1", "/home/x/Desktop/"), QString(""));
    }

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
        store.save("LastFolder", value);
        QCOMPARE(store.get("LastFolder", "default"), value);
    }

    void storesUnderApplicationAndSection()
    {
        SettingsStore store;
        store.save("Extension", "flac");
        QVERIFY(QFile::exists(iniPath()));
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("Tessaline/Extension").toString(), QString("flac"));
    }

    void noCacheBetweenInstances()
    {
        SettingsStore first;
        SettingsStore second;
        first.save("Combo1", "3");
        QCOMPARE(second.get("Combo1", 11), QString("3"));
        second.save("Combo1", "4");
        QCOMPARE(first.get("Combo1", 11), QString("4"));
    }

    // Another copy of the program shares the file: what it saved is what the
    // next get gives, and a save here keeps the keys it wrote.
    void anotherCopySharesTheFile()
    {
        SettingsStore store;
        store.save("Combo1", "3");
        QCOMPARE(store.get("Combo1", 11), QString("3"));
        {
            QFile ini(iniPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[Tessaline]\nCombo1=17\nText1=/from/the/other/copy/\n");
        }
        QCOMPARE(store.get("Combo1", 11), QString("17"));
        store.save("LastFolder", "/here");
        QCOMPARE(store.get("Text1", "default"), QString("/from/the/other/copy/"));
        QCOMPARE(store.get("Combo1", 11), QString("17"));
        QCOMPARE(store.get("LastFolder", "default"), QString("/here"));
    }

private:
    QString iniPath() const { return m_config.path() + "/Vorundel.ini"; }
    QTemporaryDir m_config;
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
