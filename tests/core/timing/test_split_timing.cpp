// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/services/error_report.h"
#include "core/timing/split_interval.h"
#include "core/timing/split_timing.h"
#include "recording_sink.h"

#include <QTest>
#include <clocale>

using namespace tessaline;

// Checks the timing helpers that a split run relies on. It covers the interval menu texts and the
// seconds and stamps they stand for, parsing of typed intervals, the minutes.seconds double form
// with its step reports, piece counts, piece and path naming, and path normalisation. Most slots
// come in pairs: a `_data` slot fills a table, and QtTest runs the matching slot once per row,
// fetching the row's columns with QFETCH. Converters that can fail take a RecordingSink. Each test
// then checks that the sink's reports list is empty, or that it holds exactly the expected reports
// in order, so no failure passes unseen.
class TestSplitTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuEntriesGiveTheirSecondsAndStamps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("stamp");
        const struct
        {
            const char *entry;
            qint64 seconds;
            const char *stamp;
        } rows[] = {
            {" Split Every 0:05", 5, "00:00:05"},     {" Split Every 0:10", 10, "00:00:10"},
            {" Split Every 0:30", 30, "00:00:30"},    {" Split Every 1:00", 60, "00:01:00"},
            {" Split Every 1:30", 90, "00:01:30"},    {" Split Every 2:00", 120, "00:02:00"},
            {" Split Every 2:30", 150, "00:02:30"},   {" Split Every 3:00", 180, "00:03:00"},
            {" Split Every 3:30", 210, "00:03:30"},   {" Split Every 4:00", 240, "00:04:00"},
            {" Split Every 4:30", 270, "00:04:30"},   {" Split Every 5:00", 300, "00:05:00"},
            {" Split Every 10:00", 600, "00:10:00"},  {" Split Every 15:00", 900, "00:15:00"},
            {" Split Every 20:00", 1200, "00:20:00"}, {" Split Every 25:00", 1500, "00:25:00"},
            {" Split Every 30:00", 1800, "00:30:00"}, {" Split Every 35:00", 2100, "00:35:00"},
            {" Split Every 40:00", 2400, "00:40:00"}, {" Split Every 45:00", 2700, "00:45:00"},
            {" Split Every 50:00", 3000, "00:50:00"}, {" Split Every 55:00", 3300, "00:55:00"},
            {" Split Every 60:00", 3600, "01:00:00"},
        };
        // Counts rows so each row's index equals its position in intervalMenuTexts().
        int index = 0;
        for (const auto &row : rows) {
            // The entry text names the row; every entry differs, so row names stay unique.
            QTest::newRow(row.entry)
                << index << QString(row.entry) << row.seconds << QString(row.stamp);
            ++index;
        }
    }

    // For one menu entry, four views of its time must agree. The entry must sit at its index. The
    // time text after IntervalTextStart, read as minutes.seconds and passed through secondsOf,
    // must give the row's seconds. Formatting that value must give the stamp. The interval built
    // from the menu index must hold the same seconds. For example, " Split Every 1:30" gives
    // "1:30", then 1.3, then 90 s, then "00:01:30".
    void menuEntriesGiveTheirSecondsAndStamps()
    {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(qint64, seconds);
        QFETCH(QString, stamp);
        const QStringList menu = intervalMenuTexts();
        // 24 entries: the 23 table rows plus the custom entry.
        QCOMPARE(menu.size(), 24);
        QCOMPARE(menu.at(index), entry);
        RecordingSink sink;
        const double value = minutesSecondsValue(entry.mid(IntervalTextStart), sink);
        QCOMPARE(secondsOf(value), seconds);
        QCOMPARE(minutesSecondsText(value, &sink), stamp);
        // The interval the run gets from the entry is the same time.
        const SplitInterval interval = SplitInterval::fromMenuIndex(index, sink);
        QVERIFY(!interval.asksEachFile());
        QCOMPARE(interval.seconds(), seconds);
        QVERIFY(sink.reports.isEmpty());
    }

    // The custom entry comes last, its time text is the single "X", and DefaultIntervalMenuIndex
    // points at 5:00. Choosing the last index gives an interval that asks for each file instead of
    // holding fixed seconds.
    void menuHasTheCustomEntryLastAndFiveMinutesAsDefault()
    {
        const QStringList menu = intervalMenuTexts();
        QCOMPARE(menu.last(), QString(CustomIntervalEntry));
        QCOMPARE(menu.last().mid(IntervalTextStart), QString("X"));
        QCOMPARE(menu.at(DefaultIntervalMenuIndex), QString(" Split Every 5:00"));
        RecordingSink sink;
        QVERIFY(SplitInterval::fromMenuIndex(int(menu.size()) - 1, sink).asksEachFile());
        QVERIFY(sink.reports.isEmpty());
    }

    // Times typed on the command line: minutes:seconds, hours:minutes:seconds
    // or plain seconds; anything else, and zero, is refused.
    void typedIntervals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // 0: refused
        QTest::newRow("M:SS") << "5:00" << qint64(300);
        QTest::newRow("short") << "0:05" << qint64(5);
        QTest::newRow("many minutes") << "120:00" << qint64(7200);
        // Three parts are hours, minutes and seconds: 1×3600 + 30×60 = 5400.
        QTest::newRow("H:MM:SS") << "1:30:00" << qint64(5400);
        QTest::newRow("ten hours") << "10:00:00" << qint64(36000);
        QTest::newRow("seconds") << "90" << qint64(90);
        QTest::newRow("blanks around") << " 2:30 " << qint64(150);
        QTest::newRow("zero") << "0:00" << qint64(0);
        QTest::newRow("zero seconds") << "0" << qint64(0);
        // Unlike minutesSecondsValue, which reads "1:75" as 75 seconds past a minute, the parser
        // refuses seconds above 59 and seconds with only one digit.
        QTest::newRow("seconds past 59") << "1:75" << qint64(0);
        QTest::newRow("one-digit seconds") << "1:5" << qint64(0);
        QTest::newRow("negative") << "-5:00" << qint64(0);
        QTest::newRow("decimal") << "5.5" << qint64(0);
        QTest::newRow("words") << "five" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("four parts") << "1:00:00:00" << qint64(0);
    }

    void typedIntervals()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        // Refused texts give an empty optional rather than a zero interval.
        const std::optional<SplitInterval> interval = SplitInterval::parse(text);
        QCOMPARE(interval.has_value(), seconds > 0);
        if (interval)
            QCOMPARE(interval->seconds(), seconds);
    }

    // Each unreadable step is reported with its own line number and the
    // conversion goes on with the next step.
    void timeToDoubleReadsTextsAndReportsSteps_data()
    {
        // reportLines lists, in order, the line number that each report of the conversion must
        // name; an empty list means a clean conversion.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QList<int>>("reportLines");
        QTest::newRow("5:30") << "5:30" << 5.3 << qint64(330) << QList<int>{};
        // A single digit after the colon counts as tens of seconds, so "5:3" and "5:30" both give
        // 5.3, that is 330 s.
        QTest::newRow("5:3 is tens of seconds") << "5:3" << 5.3 << qint64(330) << QList<int>{};
        // Seconds past 59 are kept here: 1.75 is 1×60 + 75 = 135 s.
        QTest::newRow("1:75") << "1:75" << 1.75 << qint64(135) << QList<int>{};
        QTest::newRow("default 120:00") << "120:00" << 120.0 << qint64(7200) << QList<int>{};
        // Without a colon the number is read as seconds after the point: 45 becomes 0.45, with one
        // report at step 102.
        QTest::newRow("45 without colon") << "45" << 0.45 << qint64(45) << QList<int>{102};
        QTest::newRow("empty (cancelled)") << "" << 0.0 << qint64(0) << QList<int>{102, 106};
        // The three-part form that SplitInterval::parse accepts fails here, giving 0 and one
        // report.
        QTest::newRow("1:30:00") << "1:30:00" << 0.0 << qint64(0) << QList<int>{106};
        QTest::newRow("letters") << "ab:cd" << 0.0 << qint64(0) << QList<int>{106};
        QTest::newRow("0:00") << "0:00" << 0.0 << qint64(0) << QList<int>{};
        QTest::newRow("600:00 ten hours") << "600:00" << 600.0 << qint64(36000) << QList<int>{};
    }

    void timeToDoubleReadsTextsAndReportsSteps()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(qint64, seconds);
        QFETCH(QList<int>, reportLines);
        RecordingSink sink;
        // The value is compared both as a double and as whole seconds, so a wrong fraction that
        // rounds to the right seconds is still caught.
        const double result = minutesSecondsValue(text, sink);
        QCOMPARE(result, value);
        QCOMPARE(secondsOf(result), seconds);
        QCOMPARE(sink.reports.size(), reportLines.size());
        for (int i = 0; i < reportLines.size(); ++i) {
            // Each expected report is built from the fixed location text, the step's line number
            // and a closing "\r\r"; contains() lets the message before it vary.
            const QString expected =
                QStringLiteral("\r\nin Quorvel2021/08/31.Split1.TimeToDouble at line ") +
                QString::number(reportLines.at(i)) + QStringLiteral("\r\r");
            QVERIFY2(sink.reports.at(i).contains(expected), qPrintable(sink.reports.at(i)));
        }
        // Conversion steps only report failures; they never add info messages.
        QVERIFY(sink.infos.isEmpty());
    }

    // The decimal point stays "." when the user's number format uses ",".
    void conversionsIgnoreTheUsersNumberFormat()
    {
        // Saved so that the default locale can be put back after the test.
        const QLocale before;
        // German uses "," as its decimal separator. Both Qt's default locale and the C library's
        // numeric locale are switched, so a conversion that followed either one would misread or
        // miswrite "5.3".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns null when the locale is not installed; the C side is then unchanged
        // and only Qt's default is tested.
        const char *previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        RecordingSink sink;
        const double value = minutesSecondsValue(QStringLiteral("5:30"), sink);
        QCOMPARE(value, 5.3);
        QCOMPARE(secondsOf(value), qint64(330));
        // 0.05 is five seconds; with a "," format it would still have to come out as "00:00:05".
        QCOMPARE(minutesSecondsText(0.05), QString("00:00:05"));
        QVERIFY(sink.reports.isEmpty());
        QLocale::setDefault(before);
        if (previous)
            std::setlocale(LC_NUMERIC, "C");
    }

    // Values are in minutes.seconds, with two fraction digits as seconds. For example, 5.3 is 5
    // min 30 s, which is 330 s and "00:05:30". Hours in the stamp widen past two digits when
    // needed.
    void secondsOfAndStamps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("0") << 0.0 << qint64(0) << "00:00:00";
        QTest::newRow("0.05") << 0.05 << qint64(5) << "00:00:05";
        QTest::newRow("5.3") << 5.3 << qint64(330) << "00:05:30";
        // 0.125 gives 12.5 seconds in the fraction and is rounded to the even 12; 0.135 gives 13.5
        // and is rounded to 14.
        QTest::newRow("half goes to even") << 0.125 << qint64(12) << "00:00:12";
        QTest::newRow("half goes to even, up") << 0.135 << qint64(14) << "00:00:14";
        QTest::newRow("60") << 60.0 << qint64(3600) << "01:00:00";
        QTest::newRow("120") << 120.0 << qint64(7200) << "02:00:00";
        QTest::newRow("546 (32760 s)") << 546.0 << qint64(32760) << "09:06:00";
        // 546 minutes is 9 h 6 min, and 8 more seconds make 32768, one past the 16-bit limit.
        QTest::newRow("546.08 (32768 s)") << 546.08 << qint64(32768) << "09:06:08";
        QTest::newRow("10 hours") << 600.0 << qint64(36000) << "10:00:00";
        QTest::newRow("999 hours") << 59940.0 << qint64(3596400) << "999:00:00";
        QTest::newRow("1000 hours") << 60000.0 << qint64(3600000) << "1000:00:00";
    }

    // Long recordings are not limited to 32767 seconds and are not reported.
    void secondsOfAndStamps()
    {
        QFETCH(double, value);
        QFETCH(qint64, seconds);
        QFETCH(QString, stamp);
        // Starts true so that the test proves secondsOf clears the flag rather than leaving it
        // untouched.
        bool overflow = true;
        QCOMPARE(secondsOf(value, &overflow), seconds);
        QVERIFY(!overflow);
        RecordingSink sink;
        QCOMPARE(minutesSecondsText(value, &sink), stamp);
        // The integer path, formatSeconds, must agree with the double path, minutesSecondsText,
        // for every row.
        QCOMPARE(formatSeconds(seconds), stamp);
        QVERIFY(sink.reports.isEmpty());
    }

    // A value far beyond any qint64 second count gives 0 seconds with the overflow flag set. The
    // stamp falls back to "00:00:00" with exactly one report, beginning "Overflow" and naming the
    // conversion step.
    void absurdTimesAreReportedAsOverflow()
    {
        RecordingSink sink;
        bool overflow = false;
        QCOMPARE(secondsOf(1e300, &overflow), qint64(0));
        QVERIFY(overflow);
        QCOMPARE(minutesSecondsText(1e300, &sink), QString("00:00:00"));
        QCOMPARE(sink.reports.size(), 1);
        QVERIFY(sink.reports.first().startsWith(
            "Overflow\r\nin Quorvel2021/08/31.Split1.DoubleToTime at line 110\r\r"));
    }

    // The expected counts follow duration / interval rounded up. For example, 742.5 / 300 = 2.475
    // gives 3, while 600 / 300 = 2 exactly stays 2. A zero interval gives no pieces at all.
    void pieceCounts_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("pieces");
        QTest::newRow("742.5 s every 5:00") << qint64(300) << 742.5 << qint64(3);
        // No piece without audio: an exact multiple ends with a whole piece.
        QTest::newRow("exact multiple") << qint64(300) << 600.0 << qint64(2);
        QTest::newRow("a millisecond past a multiple") << qint64(300) << 600.001 << qint64(3);
        QTest::newRow("shorter than one interval") << qint64(300) << 12.0 << qint64(1);
        QTest::newRow("10-hour audiobook every 60:00") << qint64(3600) << 36000.0 << qint64(10);
        QTest::newRow("zero interval plans nothing") << qint64(0) << 600.0 << qint64(0);
    }

    void pieceCounts()
    {
        QFETCH(qint64, interval);
        QFETCH(double, duration);
        QFETCH(qint64, pieces);
        QCOMPARE(countPieces(interval, duration), pieces);
    }

    // A piece name is the file name without its extension, "-", the number padded to four digits,
    // then the extension. The extension is whatever follows the last dot of the file name. A name
    // with no dot serves as its own extension ("track" gives "track-0003.track"). A leading dot
    // alone does not split off a stem, so ".flac" keeps ".flac" as its stripped name. The folder
    // keeps its trailing "/" and is empty when the path has no "/".
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stripped");
        QTest::addColumn<QString>("extension");
        QTest::newRow("album") << "/music/Album.flac" << qint64(1) << "/music/Album-0001.flac"
                               << "/music/"
                               << "Album.flac"
                               << "Album"
                               << "flac";
        QTest::newRow("several dots, upper case")
            << "/music/Live.At.Home.FLAC" << qint64(12) << "/music/Live.At.Home-0012.FLAC"
            << "/music/"
            << "Live.At.Home.FLAC"
            << "Live.At.Home"
            << "FLAC";
        QTest::newRow("no dot") << "track" << qint64(3) << "track-0003.track"
                                << ""
                                << "track"
                                << "track"
                                << "track";
        QTest::newRow("leading dot") << ".flac" << qint64(1) << ".flac-0001.flac"
                                     << ""
                                     << ".flac"
                                     << ".flac"
                                     << "flac";
        QTest::newRow("piece 9999") << "/m/a.flac" << qint64(9999) << "/m/a-9999.flac"
                                    << "/m/"
                                    << "a.flac"
                                    << "a"
                                    << "flac";
        QTest::newRow("piece 10000") << "/m/a.flac" << qint64(10000) << "/m/a-10000.flac"
                                     << "/m/"
                                     << "a.flac"
                                     << "a"
                                     << "flac";
        // The dot in "m.d" belongs to the folder, so the file "track" still has no extension of
        // its own.
        QTest::newRow("dot in folder only") << "/m.d/track" << qint64(1) << "/m.d/track-0001.track"
                                            << "/m.d/"
                                            << "track"
                                            << "track"
                                            << "track";
        // An empty path still yields a name made of the separator, the number and the dot.
        QTest::newRow("empty") << "" << qint64(1) << "-0001."
                               << ""
                               << ""
                               << ""
                               << "";
    }

    // stripExtension and extensionPart are fed the file name part, not the whole path, which is
    // what keeps folder dots out of the result.
    void names()
    {
        QFETCH(QString, path);
        QFETCH(qint64, number);
        QFETCH(QString, piece);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, stripped);
        QFETCH(QString, extension);
        QCOMPARE(defaultPieceName(path, number), piece);
        QCOMPARE(folderPart(path), folder);
        QCOMPARE(fileNamePart(path), name);
        QCOMPARE(stripExtension(name), stripped);
        QCOMPARE(extensionPart(name), extension);
    }

    // Past 9999 pieces every name of the file gets the count's digits, so
    // that sorting the names sorts the pieces.
    void namesPaddedToCount_data()
    {
        // The third argument is the file's piece count. The width is four digits or the count's
        // digit count, whichever is larger. A count of 0 is treated as unknown and keeps four
        // digits.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("unknown") << qint64(0) << "/m/a-0001.flac"
                                 << "/m/a-0000.flac";
        QTest::newRow("1") << qint64(1) << "/m/a-0001.flac"
                           << "/m/a-0001.flac";
        QTest::newRow("9999") << qint64(9999) << "/m/a-0001.flac"
                              << "/m/a-9999.flac";
        QTest::newRow("10000") << qint64(10000) << "/m/a-00001.flac"
                               << "/m/a-10000.flac";
        QTest::newRow("123456") << qint64(123456) << "/m/a-000001.flac"
                                << "/m/a-123456.flac";
    }

    void namesPaddedToCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(defaultPieceName(QStringLiteral("/m/a.flac"), 1, count), first);
        QCOMPARE(defaultPieceName(QStringLiteral("/m/a.flac"), count, count), last);
        // A piece from the middle of the set must sort before the last one as plain text. For
        // example, with count 10000, piece 2001 is "a-02001", which sorts before "a-10000";
        // unpadded, "a-2001" would sort after it.
        const QString before = defaultPieceName(QStringLiteral("/m/a.flac"), count / 5 + 1, count);
        // With count 0 or 1 the chosen middle number is 1, which is not before the last, so those
        // rows skip the check.
        QVERIFY(count < 2 || before < last);
    }

    // zeroPad fills to the width with leading zeros and never cuts longer numbers.
    void zeroPadding_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1) << 4 << "0001";
        QTest::newRow("9999") << qint64(9999) << 4 << "9999";
        QTest::newRow("longer is not cut") << qint64(10000) << 4 << "10000";
        QTest::newRow("hours") << qint64(5) << 2 << "05";
    }

    void zeroPadding()
    {
        QFETCH(qint64, number);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(zeroPad(number, width), text);
    }

    // Inside a path a run of separators loses one "/", so "//" becomes "/" but "///" becomes "//".
    // A run at the very start collapses to a single "/".
    void normPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normal");
        QTest::newRow("doubled separator") << "/out//Album-0001.flac"
                                           << "/out/Album-0001.flac";
        QTest::newRow("three become two") << "a///b"
                                          << "a//b";
        QTest::newRow("leading run becomes one") << "///srv//x"
                                                 << "/srv/x";
        QTest::newRow("plain") << "/out/a.flac"
                               << "/out/a.flac";
        QTest::newRow("relative") << "out//a.flac"
                                  << "out/a.flac";
        QTest::newRow("root only") << "//"
                                   << "/";
        QTest::newRow("empty") << ""
                               << "";
    }

    void normPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, normal);
        QCOMPARE(normalizedPath(path), normal);
    }
};

// Builds a main() that runs the tests with a non-GUI Qt application. The .moc include supplies the
// meta-object code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSplitTiming)
#include "test_split_timing.moc"
