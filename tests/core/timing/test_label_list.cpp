// SPDX-License-Identifier: GPL-3.0-or-later
// Label lists as Audacity exports them, read as cuts with titles: point and
// region labels, the lines an editor adds, and the lines that are no label.

#include "core/timing/label_list.h"

#include <QTest>

using Ns = QList<qint64>;

// Each row is first recognised as a label list, then read into sorted cut times in nanoseconds and
// one title per piece, one title more than there are cuts.
class TestLabelList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsAndTitles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ns>("ns");
        QTest::addColumn<QStringList>("titles"); // by piece from the first
        constexpr qint64 S = 1000000000;
        // Each point label cuts once; the piece before the first cut has no label and so an empty
        // title.
        QTest::newRow("point labels")
            << "1.500000\t1.500000\tIntro\n62.250000\t62.250000\tSecond\n"
            << Ns{1500000000, 62 * S + 250000000} << QStringList{"", "Intro", "Second"};
        // Both ends of the region cut, so the piece after it is untitled.
        QTest::newRow("a region cuts at both ends, titles the piece between")
            << "10.000000\t20.000000\tSolo\n"
            << Ns{10 * S, 20 * S} << QStringList{"", "Solo", ""};
        // A label at 0 makes no cut, since a piece already starts there, and gives its text to the
        // first piece.
        QTest::newRow("a label at the start titles the first piece")
            << "0.000000\t0.000000\tOpening\n5\t5\tNext\n"
            << Ns{5 * S} << QStringList{"Opening", "Next"};
        // Cut 4 ends A and starts B; it is made once, and the piece from 4 to 9 carries B.
        QTest::newRow("regions back to back: the next label wins the shared cut")
            << "1\t4\tA\n4\t9\tB\n"
            << Ns{1 * S, 4 * S, 9 * S} << QStringList{"", "A", "B", ""};
        // The byte order mark and the carriage returns are dropped, the line starting with a
        // backslash is skipped, a comma works as a decimal mark, and a label without text titles
        // its piece with an empty text.
        QTest::newRow("CRLF, a BOM, a frequency line, a blank line, no label text")
            << QString(QChar(0xfeff)) + "3.25\t3.25\r\n\\\t100.0\t2000.0\r\n\r\n7,5\t7,5\tkomma\r\n"
            << Ns{3250000000, 7500000000} << QStringList{"", "", "komma"};
        // Labels are sorted by time, and everything after the second tab is the title, tabs
        // included.
        QTest::newRow("out of order, a tab inside the label")
            << "8\t8\tlate\n2\t2\tearly\tpart\n"
            << Ns{2 * S, 8 * S} << QStringList{"", "early\tpart", "late"};
    }
    void cutsAndTitles()
    {
        QFETCH(QString, text);
        QFETCH(Ns, ns);
        QFETCH(QStringList, titles);
        QVERIFY(tessaline::looksLikeLabelList(text));
        const tessaline::Result<tessaline::LabelCuts> cuts = tessaline::readLabelList(text);
        QVERIFY2(cuts.ok(), qPrintable(cuts.failure().text));
        // The results are copied into Qt lists so QCOMPARE can compare and show them.
        QCOMPARE(Ns(cuts.value().ns.cbegin(), cuts.value().ns.cend()), ns);
        QCOMPARE(QStringList(cuts.value().titles.cbegin(), cuts.value().titles.cend()), titles);
    }

    // One line naming the line and what is wrong; no cuts at all.
    void badLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The message counts lines from 1 and shows a time in seconds as the format to use.
        QTest::newRow("a word for a time") << "1\t1\ta\nabc\t2\tb\n"
                                           << "line 2: \"abc\" is not a time in seconds (12.5)";
        QTest::newRow("a negative end") << "1\t-2\tx\n"
                                        << "line 1: \"-2\" is not a time in seconds (12.5)";
        // Blank lines count too, so the third line is the one named.
        QTest::newRow("end before start") << "\n\n5.5\t3\tx\n"
                                          << "line 3: its end 3 is before its start 5.5";
        QTest::newRow("no tab") << "1\t1\tok\n2 2 spaces\n"
                                << "line 2: no tab: a label is START<TAB>END<TAB>LABEL";
        // Only blank or white lines: nothing to cut and no line to name.
        QTest::newRow("nothing") << "\n \n"
                                 << "it holds no label";
    }
    void badLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const tessaline::Result<tessaline::LabelCuts> cuts = tessaline::readLabelList(text);
        QVERIFY(!cuts.ok());
        // The whole text must match, unlike the start-only check for cut time errors.
        QCOMPARE(cuts.failure().text, error);
    }

    // Plain lists of times stay times.
    void timesAreNoLabels()
    {
        // A tab inside a comment, a comma list and the empty text must not pass for label lists,
        // so they are read as times.
        for (const char *text :
             {"0:00\n3:15\n", "# side A\n1.5\t# a tab in a comment\n", "2.6, 12.75", ""})
            QVERIFY2(!tessaline::looksLikeLabelList(QString::fromUtf8(text)), text);
    }
};

QTEST_APPLESS_MAIN(TestLabelList)
#include "test_label_list.moc"
