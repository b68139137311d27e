// SPDX-License-Identifier: GPL-3.0-or-later
// Cue sheets found for real FLAC files: the CUESHEET block metaflac writes,
// a CUESHEET tag, a .cue beside the file in a Windows character set, a
// sheet of several files.
#include "core/cue/cue_flac.h"
#include "core/cue/cue_source.h"
#include "core/cue/cue_tracks.h"
#include "core/list/file_list.h"

#include "audio_fixtures.h"
#include "flac_fixtures.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

constexpr quint64 Rate = 44100;

// What metaflac takes: no titles needed, CD rules (frames, track 1 from 0).
QString sheetText(const QString &fileName)
{
    return QStringLiteral("REM DATE 1980\n"
                          "PERFORMER \"Motörhead\"\n"
                          "TITLE \"Café Racer\"\n"
                          "FILE \"%1\" WAVE\n"
                          "  TRACK 01 AUDIO\n"
                          "    TITLE \"Café\"\n"
                          "    ISRC GBAJE8000001\n"
                          "    INDEX 00 00:00:00\n"
                          "    INDEX 01 00:03:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    TITLE \"Motörhead\"\n"
                          "    INDEX 00 00:06:00\n"
                          "    INDEX 01 00:07:30\n"
                          "  TRACK 03 AUDIO\n"
                          "    TITLE \"Déjà vu\"\n"
                          "    INDEX 01 00:10:00\n")
        .arg(fileName);
}

QString metaflac()
{
    return QStandardPaths::findExecutable(QStringLiteral("metaflac"));
}

QList<quint64> starts(const CueTrackPlan &plan)
{
    QList<quint64> result;
    for (const CuePiece &piece : plan.pieces)
        result.append(piece.start);
    return result;
}

QByteArray windows1252(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        // The sheet's few letters outside ASCII sit at their Latin-1 places in CP1252.
        out.append(char(c.unicode() < 256 ? c.unicode() : '?'));
    }
    return out;
}

} // namespace

class TestCueFlac : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_plain; // 13 s of stereo at 44.1 kHz, no sheet

    QString copyOfPlain(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        return QFile::copy(m_plain, path) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (fixtures::ffmpegPath().isEmpty() || metaflac().isEmpty())
            QSKIP("ffmpeg and metaflac are needed");
        m_plain = m_dir.filePath("plain.flac");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=13", "-ac", "2",
                                  "-sample_fmt", "s16", m_plain}));
    }

    // The block metaflac makes from the sheet gives the same starts, to the
    // sample, as the sheet's text; its tracks carry no titles but the ISRC.
    void readsTheCuesheetBlock()
    {
        const QString flac = copyOfPlain("block.flac");
        const QString cue = m_dir.filePath("block-import.cue");
        QVERIFY(fixtures::writeAll(cue, sheetText("block.wav").toUtf8()));
        QVERIFY(fixtures::runTool(metaflac(), {"--import-cuesheet-from=" + cue, flac}));
        QVERIFY(hasCueSheet(flac));
        QCOMPARE(FileList::cueSheetMark(flac), "Cue sheet in its CUESHEET block: 3 tracks");

        const FlacCueSheet own = readFlacCueSheet(flac);
        QVERIFY(own.found);
        QVERIFY2(own.failure.text.isEmpty(), qPrintable(own.failure.text));
        QCOMPARE(own.origin, QStringLiteral("its CUESHEET block"));
        QCOMPARE(int(own.sheet.tracks.size()), 3); // no lead-out
        QCOMPARE(own.sheet.tracks[0].isrc, QStringLiteral("GBAJE8000001"));
        QCOMPARE(own.sheet.tracks[1].index(1)->samples, qint64(7 * Rate + 30 * 588));

        const CueParse text = parseCueSheet(sheetText("block.wav"));
        QVERIFY2(text.ok(), qPrintable(text.failure.text));
        for (const CuePregap pregap : {CuePregap::ToTrackBefore, CuePregap::ToOwnTrack}) {
            const CueTrackPlan fromBlock = cueTrackPlan(own.sheet, -1, Rate, 13 * Rate, pregap);
            const CueTrackPlan fromText = cueTrackPlan(text.sheet, 0, Rate, 13 * Rate, pregap);
            QVERIFY2(!fromBlock.failure, qPrintable(fromBlock.failure.text));
            QCOMPARE(starts(fromBlock), starts(fromText));
            QCOMPARE(starts(fromBlock).size(), 4); // with the hidden track, 0
        }
        const CueTrackPlan before =
            cueTrackPlan(own.sheet, -1, Rate, 13 * Rate, CuePregap::ToTrackBefore);
        QCOMPARE(starts(before), (QList<quint64>{0, 3 * Rate, 7 * Rate + 30 * 588, 10 * Rate}));
        const CueTrackPlan own2 =
            cueTrackPlan(own.sheet, -1, Rate, 13 * Rate, CuePregap::ToOwnTrack);
        QCOMPARE(starts(own2), (QList<quint64>{0, 3 * Rate, 6 * Rate, 10 * Rate}));
        // A file shorter than its sheet fails at the track past its end.
        const CueTrackPlan short_ =
            cueTrackPlan(own.sheet, -1, Rate, 9 * Rate, CuePregap::ToTrackBefore);
        QVERIFY(short_.failure);
        QVERIFY2(short_.failure.text.contains("track 3 INDEX 01 at 00:00:10"),
                 qPrintable(short_.failure.text));
    }

    // A whole sheet in a CUESHEET tag wins over the block: it has the titles.
    void readsACuesheetTag()
    {
        const QString flac = copyOfPlain("tagged.flac");
        const QString text = m_dir.filePath("tagged-text.cue");
        QVERIFY(fixtures::writeAll(text, sheetText("whatever name.wav").toUtf8()));
        QVERIFY(fixtures::runTool(metaflac(), {"--set-tag-from-file=CUESHEET=" + text, flac}));
        QVERIFY(hasCueSheet(flac));
        FlacCueSheet own = readFlacCueSheet(flac);
        QVERIFY2(own.failure.text.isEmpty(), qPrintable(own.failure.text));
        QCOMPARE(own.origin, QStringLiteral("its CUESHEET tag"));
        QCOMPARE(own.sheet.tracks[2].title, QStringLiteral("Déjà vu"));
        QCOMPARE(own.sheet.performer, QStringLiteral("Motörhead"));

        // A tag that is no sheet, and no block: the file says so.
        const QString broken = copyOfPlain("broken-tag.flac");
        QVERIFY(fixtures::runTool(metaflac(), {"--set-tag=CUESHEET=TRACK x", broken}));
        own = readFlacCueSheet(broken);
        QVERIFY(own.found);
        QVERIFY2(own.failure.text.contains("line 1"), qPrintable(own.failure.text));
        const FoundCueSheet found = findCueSheet(broken, QString(), QString());
        QVERIFY(found.failure);
        QVERIFY2(FileList::cueSheetMark(broken).startsWith("Not cut at its tracks: "),
                 qPrintable(FileList::cueSheetMark(broken)));
    }

    void findsTheSheetOfAFile()
    {
        const QString flac = copyOfPlain("Café Racer.flac");
        QVERIFY(!hasCueSheet(flac));
        QVERIFY(!findCueSheet(flac, QString(), QString()).found);
        QCOMPARE(FileList::cueSheetMark(flac), QString());
        // The sheet a Windows ripper left beside it, in CP1252, naming the WAV.
        const QString cue = m_dir.filePath("Café Racer.cue");
        QVERIFY(fixtures::writeAll(cue, windows1252(sheetText("Café Racer.wav"))));
        QVERIFY(hasCueSheet(flac));
        FoundCueSheet found = findCueSheet(flac, QString(), QString());
        QVERIFY(found.found);
        QVERIFY2(!found.failure, qPrintable(found.failure.text));
        QCOMPARE(found.origin, cue);
        QCOMPARE(found.charset, QStringLiteral("WINDOWS-1252"));
        QCOMPARE(found.file, 0);
        QCOMPARE(found.sheet.tracks[0].title, QStringLiteral("Café"));
        QCOMPARE(found.sheet.tracks[1].title, QStringLiteral("Motörhead"));

        // Given by hand, under another name; a wrong character set forced on it.
        const QString other = m_dir.filePath("other.cue");
        QVERIFY(QFile::copy(cue, other));
        found = findCueSheet(copyOfPlain("elsewhere.flac"), other, QStringLiteral("UTF-8"));
        QVERIFY(found.failure);
        QVERIFY2(failureClause(found.failure).contains("other.cue") &&
                     failureClause(found.failure).contains("UTF-8"),
                 qPrintable(failureClause(found.failure)));
        found = findCueSheet(copyOfPlain("elsewhere.flac"), other, QStringLiteral("cp1252"));
        QVERIFY2(!found.failure, qPrintable(found.failure.text));
        QCOMPARE(found.sheet.tracks[2].title, QStringLiteral("Déjà vu"));

        // An unreadable line is named.
        const QString bad = copyOfPlain("bad.flac");
        QVERIFY(fixtures::writeAll(m_dir.filePath("bad.cue"),
                                   "FILE \"bad.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:99:00\n"));
        found = findCueSheet(bad, QString(), QString());
        QVERIFY(found.failure);
        QVERIFY2(found.failure.text.contains("line 3"), qPrintable(found.failure.text));
    }

    // A sheet of two sides names two files: each is found beside it, the
    // FLAC for the WAV it names, and each fits its own FILE.
    void findsTheFilesOfASheet()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath("Side A.flac");
        const QString b = folder.filePath("side b.flac");
        QVERIFY(QFile::copy(m_plain, a) && QFile::copy(m_plain, b));
        const QString cue = folder.filePath("album.cue");
        QVERIFY(fixtures::writeAll(cue, "FILE \"C:\\Rips\\Side A.wav\" WAVE\n"
                                        "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                        "FILE \"side b.flac\" WAVE\n"
                                        "TRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                                        "FILE \"side c.flac\" WAVE\n"
                                        "TRACK 03 AUDIO\nINDEX 01 00:00:00\n"));
        const FoundCueSheet read = readCueFile(cue, QString());
        QVERIFY2(!read.failure, qPrintable(read.failure.text));
        const std::vector<QString> audio = cueSheetAudio(read.sheet, folder.path());
        QCOMPARE(int(audio.size()), 3);
        QCOMPARE(audio[0], a);
        QCOMPARE(audio[1], b);
        QCOMPARE(audio[2], QString());
        QCOMPARE(findCueSheet(a, cue, QString()).file, 0);
        QCOMPARE(findCueSheet(b, cue, QString()).file, 1);
        // Found without being given: the sheet beside them names them.
        for (const QString &side : {a, b}) {
            const FoundCueSheet beside = findCueSheet(side, QString(), QString());
            QCOMPARE(beside.origin, cue);
            QCOMPARE(beside.file, side == a ? 0 : 1);
            QVERIFY(hasCueSheet(side));
            QCOMPARE(FileList::cueSheetMark(side), "Cue sheet album.cue: 1 track");
            // What the window's list shows when the pointer rests on the row.
            FileList list;
            list.add(side);
            QCOMPARE(list.data(list.index(0), Qt::ToolTipRole).toString(),
                     QStringLiteral("Cue sheet album.cue: 1 track"));
            // With times of its own too: both marks.
            list.setCutTimes(side, {1500000000});
            QVERIFY2(list.data(list.index(0), Qt::ToolTipRole)
                         .toString()
                         .endsWith("\nCue sheet album.cue: 1 track"),
                     qPrintable(list.data(list.index(0), Qt::ToolTipRole).toString()));
            QCOMPARE(list.data(list.index(0), Qt::DisplayRole).toString(), side);
        }
        const FoundCueSheet none = findCueSheet(m_plain, cue, QString());
        QVERIFY(none.failure);
        QVERIFY2(none.failure.text.contains("names no file called plain.flac"),
                 qPrintable(none.failure.text));
    }
};

QTEST_GUILESS_MAIN(TestCueFlac)
#include "test_cue_flac.moc"
