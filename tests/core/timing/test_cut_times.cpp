// SPDX-License-Identifier: GPL-3.0-or-later
// Times a file is cut at, as users type them on the command line, in a file
// of times or in the window's dialog.

#include "core/timing/cut_times.h"

#include <QTest>

using namespace tessaline;

using Times = std::vector<qint64>;
// Registers the vector of nanosecond times so it can be a column of test data and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(Times)

namespace {

constexpr qint64 S = 1000000000; // a second in nanoseconds

} // namespace

class TestCutTimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ns"); // -1: not a time
        // One field is seconds, two are minutes:seconds and three are hours:minutes:seconds;
        // 1:02:03 is 3600 + 120 + 3 = 3723 s.
        QTest::newRow("seconds") << "195" << 195 * S;
        QTest::newRow("minutes:seconds") << "3:15" << 195 * S;
        QTest::newRow("hours:minutes:seconds") << "1:02:03" << 3723 * S;
        QTest::newRow("HH:MM:SS.mmm") << "01:02:03.500" << 3723 * S + S / 2;
        QTest::newRow("seconds with a fraction") << "90.25" << 90 * S + S / 4;
        // Nine digits of fraction reach one nanosecond, the unit of the result; a tenth digit
        // would be finer than that, so the ten-digit row is refused rather than rounded.
        QTest::newRow("nine digits of fraction") << "0:01.000000001" << S + 1;
        QTest::newRow("the start") << "0" << qint64(0);
        QTest::newRow("spaces around") << "  3:15 " << 195 * S;
        // A seconds or minutes field that follows another field must stay under 60, though a lone
        // seconds field such as 195 may go past it.
        QTest::newRow("seconds past 59") << "3:75" << qint64(-1);
        QTest::newRow("minutes past 59 after hours") << "1:60:00" << qint64(-1);
        QTest::newRow("ten digits of fraction") << "1.0000000001" << qint64(-1);
        QTest::newRow("a fraction without digits") << "3:15." << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("a word") << "intro" << qint64(-1);
        // A comma is not a decimal mark; in lists it separates times.
        QTest::newRow("comma decimal") << "3,5" << qint64(-1);
    }
    void oneTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ns);
        const std::optional<qint64> read = parseTimeNs(text);
        // value_or(-1) turns a refused text into the -1 the rows use for it.
        QCOMPARE(read.value_or(-1), ns);
    }

    void list_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Times>("ns");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("error");
        QTest::newRow("commas") << "3:15,7:40.5" << Times{195 * S, 460 * S + S / 2} << ""
                                << "";
        // The note tells the user what was changed; the times still come back sorted.
        QTest::newRow("out of order: put in order")
            << "7:40,3:15" << Times{195 * S, 460 * S} << "the times were put in order"
            << "";
        // 195, 3:15 and 0:03:15.000 are one time; the note names it once, in the form cutTimeText
        // gives.
        QTest::newRow("given twice, in two spellings: once")
            << "195,3:15,0:03:15.000" << Times{195 * S}
            << "00:03:15 given more than once: cut there once"
            << "";
        // Both notes are joined with a semicolon, sorting first, and the repeated times are named
        // in ascending order.
        QTest::newRow("both at once")
            << "10,5,10,5" << Times{5 * S, 10 * S}
            << "the times were put in order; 00:00:05, 00:00:10 given more than once: cut there "
               "once"
            << "";
        // # starts a comment anywhere on a line; blank lines and the carriage return of CRLF are
        // dropped.
        QTest::newRow("lines, blank lines, comments, CRLF")
            << "# side A\r\n0:00\r\n\r\n3:15   # second song\r\n7:40\r\n"
            << Times{0, 195 * S, 460 * S} << ""
            << "";
        QTest::newRow("nothing but comments") << "# none\n\n"
                                              << Times{} << ""
                                              << "";
        // One bad entry leaves no times at all, so a half-read list is never cut.
        QTest::newRow("one bad entry fails the list") << "3:15,3:7x" << Times{} << ""
                                                      << "\"3:7x\" is not a time";
        // Line numbers count comment lines too, starting from 1.
        QTest::newRow("a bad line is named by its number") << "0:00\n# x\n3:15\nnext song\n"
                                                           << Times{} << ""
                                                           << "line 4: \"next song\" is not a time";
    }
    void list()
    {
        QFETCH(QString, text);
        QFETCH(Times, ns);
        QFETCH(QString, note);
        QFETCH(QString, error);
        const CutTimes times = readCutTimes(text);
        QCOMPARE(times.ns, ns);
        QCOMPARE(times.note, note);
        // The error need only start with the expected text, so what follows it may change; with no
        // error expected, the Failure must test false.
        QVERIFY2(error.isEmpty() ? !times.failure : times.failure.text.startsWith(error),
                 qPrintable(times.failure.text));
    }

    void shownAsTyped_data()
    {
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole seconds") << 195 * S << "00:03:15";
        QTest::newRow("milliseconds") << 3723 * S + S / 2 << "01:02:03.500";
        QTest::newRow("below a millisecond") << S + 999999 << "00:00:01.000999999";
        // Fractions show as three digits when they fit in milliseconds, otherwise as nine.
        QTest::newRow("tenths: as milliseconds") << S + S / 10 << "00:00:01.100";
        // Hours take as many digits as they need.
        QTest::newRow("hours past 99") << 360000 * S << "100:00:00";
    }
    void shownAsTyped()
    {
        QFETCH(qint64, ns);
        QFETCH(QString, text);
        QCOMPARE(cutTimeText(ns), text);
    }
};

// These tests need no Qt application object.
QTEST_APPLESS_MAIN(TestCutTimes)
#include "test_cut_times.moc"
