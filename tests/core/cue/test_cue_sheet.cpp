// SPDX-License-Identifier: GPL-3.0-or-later
// Cue sheets as text: the parser, the character sets, and the track plan
// with its tags.
#include "core/cue/cue_sheet.h"
#include "core/cue/cue_text.h"
#include "core/cue/cue_tracks.h"

#include "charset_text.h"

#include <QTest>

using namespace tessaline;
using fixtures::encoded;

namespace {

// Scans the tags in order and returns the text of the first field with this name. "<absent>" marks
// a missing field, which is how tagsEachPiece tells a field that is absent from one that is
// present but empty, such as ISRC or CUESHEET.
QString value(const CueTags &tags, const QString &name)
{
    for (const auto &[field, text] : tags)
        if (field == name)
            return text;
    // No parser output in these tests yields this text, so it cannot be mistaken for a real value.
    return QStringLiteral("<absent>");
}

// An album as EAC writes it: remarks, catalog, flags, gaps, a hidden track.
const char *const AlbumSheet = "REM GENRE \"Hard Rock\"\r\n"
                               "REM DATE 1980\r\n"
                               "REM DISCID 8A0B4C0D\r\n"
                               "REM COMMENT \"ExactAudioCopy v1.6\"\r\n"
                               "CATALOG 0123456789012\r\n"
                               "CDTEXTFILE \"album.cdt\"\r\n"
                               "PERFORMER \"Motörhead\"\r\n"
                               "TITLE \"Ace of Spades\"\r\n"
                               "FILE \"Ace of Spades.wav\" WAVE\r\n"
                               "  TRACK 01 AUDIO\r\n"
                               "    TITLE \"Café\"\r\n"
                               "    PERFORMER \"Lemmy & Co\"\r\n"
                               "    ISRC GBAJE8000001\r\n"
                               "    FLAGS DCP PRE\r\n"
                               "    INDEX 00 00:00:00\r\n"
                               "    INDEX 01 00:05:00\r\n"
                               "  TRACK 02 AUDIO\r\n"
                               "    TITLE \"Love Me Like a Reptile\"\r\n"
                               "    INDEX 00 00:09:00\r\n"
                               "    INDEX 01 00:10:30\r\n"
                               "  TRACK 03 AUDIO\r\n"
                               "    TITLE \"Shoot You in the Back\"\r\n"
                               "    PREGAP 00:02:00\r\n"
                               "    INDEX 01 00:20:00\r\n"
                               "    POSTGAP 00:01:00\r\n";

CueSheet album()
{
    // A failed parse only logs its text here; the sheet returned then has no tracks, as
    // namesTheLineItCannotRead shows, so the callers fail on their own checks.
    const CueParse parsed = parseCueSheet(QString::fromUtf8(AlbumSheet));
    if (!parsed.ok())
        qWarning() << parsed.failure.text;
    return parsed.sheet;
}

// Collects the number of each piece in plan order, so that a whole plan can be compared in a
// single QCOMPARE.
QList<int> numbersOf(const CueTrackPlan &plan)
{
    QList<int> numbers;
    for (const CuePiece &piece : plan.pieces)
        numbers.append(piece.number);
    return numbers;
}

// Collects the start of each piece, in samples, in plan order.
QList<quint64> startsOf(const CueTrackPlan &plan)
{
    QList<quint64> starts;
    for (const CuePiece &piece : plan.pieces)
        starts.append(piece.start);
    return starts;
}

} // namespace

// Only the parser, the decoder and the planner are called, with no Qt application object, which is
// why QTEST_APPLESS_MAIN is enough.
class TestCueSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAnAlbumAsRippersWriteIt()
    {
        // AlbumSheet has CRLF line ends, which the parser must remove before it reads any value.
        const CueParse parsed = parseCueSheet(QString::fromUtf8(AlbumSheet));
        QVERIFY2(parsed.ok(), qPrintable(parsed.failure.text));
        const CueSheet &sheet = parsed.sheet;
        QCOMPARE(sheet.title, QStringLiteral("Ace of Spades"));
        QCOMPARE(sheet.performer, QStringLiteral("Motörhead"));
        QCOMPARE(sheet.catalog, QStringLiteral("0123456789012"));
        QCOMPARE(sheet.cdTextFile, QStringLiteral("album.cdt"));
        // REM lines are kept in remarks under the word after REM, with the quotes around the value
        // removed.
        QCOMPARE(sheet.remarks.value("GENRE"), QStringLiteral("Hard Rock"));
        QCOMPARE(sheet.remarks.value("DATE"), QStringLiteral("1980"));
        QCOMPARE(sheet.remarks.value("COMMENT"), QStringLiteral("ExactAudioCopy v1.6"));
        // Only the FILE name is kept; the WAVE type word is not part of it.
        QCOMPARE(sheet.files, QStringList{"Ace of Spades.wav"});
        QCOMPARE(int(sheet.tracks.size()), 3);
        const CueTrack &first = sheet.tracks[0];
        QCOMPARE(first.title, QStringLiteral("Café"));
        QCOMPARE(first.performer, QStringLiteral("Lemmy & Co"));
        QCOMPARE(first.isrc, QStringLiteral("GBAJE8000001"));
        // FLAGS gives one list entry for each word, in the order they were written.
        QCOMPARE(first.flags, (QStringList{"DCP", "PRE"}));
        // Times are counted in CD frames, 75 per second: 00:05:00 is 375 and 00:10:30 is 10 × 75 +
        // 30 = 780.
        QCOMPARE(first.index(0)->frames, 0);
        QCOMPARE(first.index(1)->frames, 5 * 75);
        QCOMPARE(sheet.tracks[1].index(1)->frames, 10 * 75 + 30);
        // PREGAP 00:02:00 is stored as 150 frames and POSTGAP 00:01:00 as 75; track 3 has no INDEX
        // 00, so index(0) returns nothing.
        QCOMPARE(sheet.tracks[2].pregapFrames, 150);
        QCOMPARE(sheet.tracks[2].postgapFrames, 75);
        QVERIFY(!sheet.tracks[2].index(0));
    }

    // Lower case, bare values, tabs and trailing blanks, a byte order mark,
    // quotes inside a title, unix line ends.
    void readsLooseSpelling()
    {
        // The text opens with the byte order mark U+FEFF. The title "12" Mix" keeps its inner
        // quote, because only the outermost pair is removed.
        const QString text = QStringLiteral("\xFEFF"
                                            "performer Someone  \n"
                                            "title Bare Album Title\t\n"
                                            "file my song.flac wave\n"
                                            "track 1 audio\n"
                                            "\ttitle \"12\" Mix\"   \n"
                                            "\tindex 1 0:00:00\n"
                                            "Track 02 Audio\n"
                                            "\tIndex 01 125:59:74\n"
                                            "\n");
        const CueParse parsed = parseCueSheet(text);
        QVERIFY2(parsed.ok(), qPrintable(parsed.failure.text));
        QCOMPARE(parsed.sheet.performer, QStringLiteral("Someone"));
        QCOMPARE(parsed.sheet.title, QStringLiteral("Bare Album Title"));
        QCOMPARE(parsed.sheet.files, QStringList{"my song.flac"});
        QCOMPARE(parsed.sheet.tracks[0].title, QStringLiteral("12\" Mix"));
        // Minutes are not limited to 59: 125:59:74 is (125 × 60 + 59) × 75 + 74 = 566999 frames.
        QCOMPARE(parsed.sheet.tracks[1].index(1)->frames, (125 * 60 + 59) * 75 + 74);
    }

    // line is the 1-based line the failure is tied to, or 0 for a failure of the sheet as a whole,
    // as in "no track at all".
    void namesTheLineItCannotRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        const QString head = QStringLiteral("FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n");
        QTest::newRow("seconds past 59") << head + "INDEX 01 00:60:00\n" << 3 << "00:60:00";
        QTest::newRow("frames past 74") << head + "INDEX 01 00:00:75\n" << 3 << "00:00:75";
        QTest::newRow("time of two parts") << head + "INDEX 01 03:10\n" << 3 << "03:10";
        QTest::newRow("unknown command") << head + "INDEX 01 00:00:00\nFOO bar\n" << 4 << "FOO";
        QTest::newRow("track before file") << "TRACK 01 AUDIO\n" << 1 << "before any FILE";
        QTest::newRow("index before track") << "FILE a.wav WAVE\nINDEX 01 00:00:00\n"
                                            << 2 << "before any TRACK";
        QTest::newRow("track number 0") << "FILE a.wav WAVE\nTRACK 00 AUDIO\n" << 2 << "1 to 99";
        QTest::newRow("tracks out of order") << head + "INDEX 01 00:00:00\nTRACK 01 AUDIO\n"
                                             << 4 << "follows track 1";
        QTest::newRow("track without start")
            << head + "INDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n"
            << 2 << "track 1 has no INDEX 01";
        // The last track is checked at the end of the text and is still reported at its TRACK
        // line.
        QTest::newRow("last track without start") << head << 2 << "track 1 has no INDEX 01";
        QTest::newRow("index back in time") << head + "INDEX 00 00:10:00\nINDEX 01 00:05:00\n"
                                            << 4 << "before its INDEX 00";
        QTest::newRow("quote left open") << head + "TITLE \"Half\nINDEX 01 00:00:00\n"
                                         << 3 << "quote";
        QTest::newRow("no track at all") << "REM just a remark\n" << 0 << "no TRACK";
    }
    void namesTheLineItCannotRead()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        const CueParse parsed = parseCueSheet(text);
        QVERIFY(!parsed.ok());
        QCOMPARE(parsed.errorLine, line);
        // Only failures tied to a line begin with "line N: ".
        if (line > 0)
            QVERIFY2(parsed.failure.text.startsWith(QStringLiteral("line %1: ").arg(line)),
                     qPrintable(parsed.failure.text));
        QVERIFY2(parsed.failure.text.contains(says), qPrintable(parsed.failure.text));
        // A failed parse keeps none of the tracks it had read before the failure.
        QVERIFY(parsed.sheet.tracks.empty());
    }

    void readsCharacterSets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("charset");
        // An empty override means the character set must be detected. The expected charset is the
        // upper-case name that decodeCueText reports.
        const QString western = QStringLiteral(
            "PERFORMER \"Motörhead\"\nTITLE \"Café Society – Déjà vu\"\nREM COMMENT \"naïve\"\n");
        const QString japanese =
            QStringLiteral("PERFORMER \"宇多田ヒカル\"\nTITLE \"夜明けのスキャット\"\nFILE "
                           "\"日本のうた.wav\" WAVE\n"
                           "TRACK 01 AUDIO\nTITLE \"桜の歌\"\nINDEX 01 00:00:00\n");
        // decodeCueText only decodes, so the text need not be a valid sheet: this one has a TRACK
        // without a FILE and several TITLE lines.
        const QString cyrillic = QStringLiteral(
            "PERFORMER \"Кино\"\nTITLE \"Группа крови\"\nTRACK 01 AUDIO\nTITLE \"Закрой за мной "
            "дверь, я ухожу\"\nTITLE \"Война\"\nTITLE \"Спокойная ночь\"\n");
        QTest::newRow("utf-8") << western.toUtf8() << QString() << western << "UTF-8";
        QTest::newRow("utf-8 with bom")
            << QByteArray("\xEF\xBB\xBF") + western.toUtf8() << QString() << western << "UTF-8";
        QTest::newRow("utf-16 with bom") << encoded(QStringLiteral("\xFEFF") + western, "UTF-16LE")
                                         << QString() << western << "UTF-16LE";
        QTest::newRow("windows-1252")
            << encoded(western, "WINDOWS-1252") << QString() << western << "WINDOWS-1252";
        QTest::newRow("shift-jis")
            << encoded(japanese, "SHIFT_JIS") << QString() << japanese << "SHIFT_JIS";
        QTest::newRow("windows-1251")
            << encoded(cyrillic, "WINDOWS-1251") << QString() << cyrillic << "WINDOWS-1251";
        const QString polish = QStringLiteral(
            "PERFORMER \"Czesław Niemen\"\nTITLE \"Dziwny jest ten świat\"\nTRACK 01 AUDIO\n"
            "TITLE \"Zażółć gęślą jaźń\"\nTITLE \"Jednego serca\"\nTITLE \"Pójdź, kińże tę "
            "chmurność w głąb flaszy\"\n");
        QTest::newRow("windows-1250")
            << encoded(polish, "WINDOWS-1250") << QString() << polish << "WINDOWS-1250";
        // The override is given in lower case, yet the name reported back is KOI8-R.
        QTest::newRow("override") << encoded(cyrillic, "KOI8-R") << "koi8-r" << cyrillic
                                  << "KOI8-R";
        // An override beats detection even when the bytes are valid UTF-8: each byte of a letter
        // outside ASCII is read as a Latin-1 character of its own, which is what fromLatin1 gives.
        QTest::newRow("override of utf-8 bytes")
            << western.toUtf8() << "ISO-8859-1" << QString::fromLatin1(western.toUtf8())
            << "ISO-8859-1";
    }
    void readsCharacterSets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, override);
        QFETCH(QString, text);
        QFETCH(QString, charset);
        // Guards against encoded() returning no bytes, which would make the row test nothing.
        QVERIFY(!bytes.isEmpty());
        const CueText read = decodeCueText(bytes, override);
        QVERIFY2(read.ok(), qPrintable(read.failure.text));
        QCOMPARE(read.charset, charset);
        QCOMPARE(read.text, text);
    }

    void refusesWhatItCannotRead()
    {
        // An unknown character set name is refused and named in the failure, rather than the text
        // being read in some other set.
        const CueText unknown = decodeCueText("TITLE x", QStringLiteral("NO-SUCH-CHARSET"));
        QVERIFY(!unknown.ok());
        QVERIFY2(unknown.failure.text.contains("NO-SUCH-CHARSET"),
                 qPrintable(unknown.failure.text));
        QVERIFY(!isKnownCharset(QStringLiteral("NO-SUCH-CHARSET")));
        QVERIFY(isKnownCharset(QStringLiteral("cp1252")));
        // Bytes that are no Shift-JIS at all when the user says they are.
        const CueText wrong = decodeCueText("TITLE \"\x82\xFF\x82\"", QStringLiteral("SHIFT_JIS"));
        QVERIFY(!wrong.ok());
        const CueText wrongUtf8 = decodeCueText("TITLE \"\xC3\x28\"", QStringLiteral("UTF-8"));
        QVERIFY(!wrongUtf8.ok());
    }

    // The expected samples are frames × rate / 75, rounded to the nearest sample. At 44.1 kHz one
    // frame is 588 samples. At 48 kHz 3 frames are 3 × 640 = 1920, at 96 kHz 74 frames are 74 ×
    // 1280 = 94720, and at 192 kHz 74 frames are 189440.
    void convertsFramesToSamples_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<quint64>("samples");
        QTest::newRow("cd frame") << qint64(1) << 44100u << quint64(588);
        QTest::newRow("cd minute") << qint64(75 * 60) << 44100u << quint64(44100 * 60);
        QTest::newRow("48 kHz") << qint64(3) << 48000u << quint64(1920);
        QTest::newRow("96 kHz") << qint64(74) << 96000u << quint64(94720);
        QTest::newRow("70 minutes at 192 kHz")
            << qint64(70 * 60 * 75 + 74) << 192000u << quint64(70ull * 60 * 192000 + 189440);
        // 8000 / 75 is 106.67: frame 1 is nearest sample 107, frame 2 is 213.33.
        QTest::newRow("8 kHz rounds up") << qint64(1) << 8000u << quint64(107);
        // 2 × 8000 / 75 is 213.33, which rounds down to 213.
        QTest::newRow("8 kHz rounds down") << qint64(2) << 8000u << quint64(213);
        QTest::newRow("8 kHz exact") << qint64(3) << 8000u << quint64(320);
        // 11025 / 75 is exactly 147.
        QTest::newRow("11025 Hz") << qint64(1) << 11025u << quint64(147);
    }
    void convertsFramesToSamples()
    {
        QFETCH(qint64, frames);
        QFETCH(unsigned, rate);
        QFETCH(quint64, samples);
        CueIndex index;
        index.frames = frames;
        QCOMPARE(cueIndexSamples(index, rate), samples);
        index.samples = 12345; // a CUESHEET block's own count wins
        QCOMPARE(cueIndexSamples(index, rate), quint64(12345));
    }

    // The pregap mode is carried as an int and cast back to CuePregap in plansTracks.
    void plansTracks_data()
    {
        QTest::addColumn<int>("pregap");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<quint64>>("starts");
        const quint64 s = 44100;
        // Track 1 starts 5 s in: the 5 s before it are a hidden track, 0.
        QTest::newRow("gaps to the track before")
            << int(CuePregap::ToTrackBefore) << QList<int>{0, 1, 2, 3}
            << QList<quint64>{0, 5 * s, 10 * s + 30 * 588, 20 * s};
        // Track 2's gap from 9 s on is its own; the hidden track stays apart.
        QTest::newRow("gaps to their own track")
            << int(CuePregap::ToOwnTrack) << QList<int>{0, 1, 2, 3}
            << QList<quint64>{0, 5 * s, 9 * s, 20 * s};
    }
    // The plan covers file 0 of album(), at 44.1 kHz and 60 s of audio. Track 3's PREGAP has no
    // index in the file, so under both modes it starts at its INDEX 01, 20 s in.
    void plansTracks()
    {
        QFETCH(int, pregap);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<quint64>, starts);
        const CueTrackPlan plan = cueTrackPlan(album(), 0, 44100, 44100 * 60, CuePregap(pregap));
        QVERIFY2(!plan.failure, qPrintable(plan.failure.text));
        QCOMPARE(numbersOf(plan), numbers);
        QCOMPARE(startsOf(plan), starts);
    }

    void tagsEachPiece()
    {
        // With the hidden track there are four pieces for the sheet's three tracks.
        const CueTrackPlan plan =
            cueTrackPlan(album(), 0, 44100, 44100 * 60, CuePregap::ToTrackBefore);
        QCOMPARE(int(plan.pieces.size()), 4);
        const CueTags &hidden = plan.pieces[0].tags;
        // The hidden track is named "Track 00" and numbered 0, and it takes the album performer as
        // its ARTIST.
        QCOMPARE(value(hidden, "TITLE"), QStringLiteral("Track 00"));
        QCOMPARE(value(hidden, "TRACKNUMBER"), QStringLiteral("0"));
        QCOMPARE(value(hidden, "ARTIST"), QStringLiteral("Motörhead"));
        const CueTags &first = plan.pieces[1].tags;
        QCOMPARE(plan.pieces[1].title, QStringLiteral("Café"));
        QCOMPARE(plan.pieces[1].artist, QStringLiteral("Lemmy & Co"));
        // TRACKTOTAL counts the sheet's 3 tracks, not the 4 pieces. CUESHEET is present but empty,
        // so a piece does not keep the input's sheet tag.
        const struct
        {
            const char *field;
            const char *value;
        } expected[] = {
            {"TITLE", "Café"},
            {"ARTIST", "Lemmy & Co"},
            {"ALBUM", "Ace of Spades"},
            {"ALBUMARTIST", "Motörhead"},
            {"TRACKNUMBER", "1"},
            {"TRACKTOTAL", "3"},
            {"DATE", "1980"},
            {"GENRE", "Hard Rock"},
            {"COMMENT", "ExactAudioCopy v1.6"},
            {"ISRC", "GBAJE8000001"},
            {"CUESHEET", ""},
        };
        for (const auto &e : expected)
            QCOMPARE(value(first, e.field), QString::fromUtf8(e.value));
        // DISCNUMBER must be absent altogether, not present and empty.
        QCOMPARE(value(first, "DISCNUMBER"), QStringLiteral("<absent>"));
        // No performer of its own: the album's. No ISRC: the input's is removed.
        QCOMPARE(value(plan.pieces[2].tags, "ARTIST"), QStringLiteral("Motörhead"));
        QCOMPARE(value(plan.pieces[2].tags, "ISRC"), QString());
        QCOMPARE(value(plan.pieces[3].tags, "TRACKNUMBER"), QStringLiteral("3"));
    }

    void failsTracksItCannotCut_data()
    {
        QTest::addColumn<QString>("indexes");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<QString>("says");
        // The failure gives the track's time, and the length of the audio, in the sheet's mm:ss:ff
        // form: 60 s of audio is 01:00:00.
        QTest::newRow("start past the end") << "00:00:00 00:30:00 01:10:00" << quint64(44100 * 60)
                                            << "track 3 INDEX 01 at 01:10:00 is past the end "
                                               "of the audio (01:00:00)";
        // A start that falls exactly at the end of the audio is refused as well, since it would
        // leave an empty piece.
        QTest::newRow("start at the very end")
            << "00:00:00 00:30:00 01:00:00" << quint64(44100 * 60) << "track 3 INDEX 01";
        // Two tracks with the same start are refused, since each start has to come after the one
        // before it.
        QTest::newRow("same start twice") << "00:00:00 00:30:00 00:30:00" << quint64(44100 * 60)
                                          << "track 3 starts at 00:30:00, not after track 2";
    }
    void failsTracksItCannotCut()
    {
        QFETCH(QString, indexes);
        QFETCH(quint64, samples);
        QFETCH(QString, says);
        QString text = QStringLiteral("FILE a.flac WAVE\n");
        // Builds one TRACK for each time, numbered from 1, all in the file a.flac.
        const QStringList times = indexes.split(u' ');
        for (int i = 0; i < times.size(); ++i)
            text += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2\n").arg(i + 1).arg(times[i]);
        const CueParse parsed = parseCueSheet(text);
        QVERIFY2(parsed.ok(), qPrintable(parsed.failure.text));
        const CueTrackPlan plan =
            cueTrackPlan(parsed.sheet, 0, 44100, samples, CuePregap::ToTrackBefore);
        QVERIFY(plan.failure);
        QVERIFY2(plan.failure.text.contains(says), qPrintable(plan.failure.text));
        // A failed plan keeps none of the pieces it had planned.
        QVERIFY(plan.pieces.empty());
    }

    // A sheet of two files: each file's pieces are its own tracks, numbered as
    // on the disc; a gap written in the first file stays there.
    void plansEachFileOfASheet()
    {
        // The INDEX 01 under side b.wav has no TRACK line before it, so it belongs to track 3:
        // track 3 starts at 0 on side b, and side a holds only tracks 1 and 2, track 2 running to
        // its end at 40 s.
        const QString text = QStringLiteral("TITLE \"Two Sides\"\n"
                                            "FILE \"side a.wav\" WAVE\n"
                                            "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                            "TRACK 02 AUDIO\nINDEX 01 00:20:00\n"
                                            "TRACK 03 AUDIO\nINDEX 00 00:38:00\n"
                                            "FILE \"side b.wav\" WAVE\n"
                                            "INDEX 01 00:00:00\n"
                                            "TRACK 04 AUDIO\nINDEX 01 00:15:00\n"
                                            "DATA TRACK\n");
        CueParse parsed = parseCueSheet(text);
        QVERIFY(!parsed.ok()); // "DATA TRACK" is no command
        // The text is cut just before the DATA line, so what remains parses.
        parsed = parseCueSheet(text.left(text.indexOf(QLatin1String("DATA"))));
        QVERIFY2(parsed.ok(), qPrintable(parsed.failure.text));
        QCOMPARE(parsed.sheet.files, (QStringList{"side a.wav", "side b.wav"}));
        for (const int pregap : {int(CuePregap::ToTrackBefore), int(CuePregap::ToOwnTrack)}) {
            const CueTrackPlan a =
                cueTrackPlan(parsed.sheet, 0, 48000, 48000 * 40, CuePregap(pregap));
            QVERIFY2(!a.failure, qPrintable(a.failure.text));
            QCOMPARE(int(a.pieces.size()), 2);
            QCOMPARE(a.pieces[1].start, quint64(48000 * 20));
            // TRACKTOTAL counts every track of the sheet, so it is 4 even though this file holds
            // two of them.
            QCOMPARE(value(a.pieces[1].tags, "TRACKTOTAL"), QStringLiteral("4"));
            const CueTrackPlan b =
                cueTrackPlan(parsed.sheet, 1, 48000, 48000 * 30, CuePregap(pregap));
            QVERIFY2(!b.failure, qPrintable(b.failure.text));
            QCOMPARE(int(b.pieces.size()), 2);
            // Pieces keep their disc numbers, so side b's first piece is track 3, not track 1.
            QCOMPARE(b.pieces[0].number, 3);
            QCOMPARE(b.pieces[0].start, quint64(0));
            QCOMPARE(b.pieces[1].number, 4);
            QCOMPARE(b.pieces[1].start, quint64(48000 * 15));
        }
        // A file the sheet has no track in.
        QVERIFY(cueTrackPlan(parsed.sheet, 2, 48000, 48000, CuePregap::ToTrackBefore).failure);
    }

    // A lead-in before track 1 of up to one second is no hidden track: it
    // opens track 1. Only a longer one is a track 0 of its own.
    void leadInBeforeTrackOne_data()
    {
        // The threshold is 75 frames. A lead-in of 00:00:74 (74 frames) or 00:01:00 (75 frames) is
        // folded into track 1, which then starts at 0. 00:01:01 is 76 frames, so track 0 covers it
        // and track 1 starts at 44100 + 588 samples.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<quint64>>("starts");
        const quint64 s = 44100;
        QTest::newRow("under a second")
            << "00:00:74" << QList<int>{1, 2} << QList<quint64>{0, 10 * s};
        QTest::newRow("exactly a second")
            << "00:01:00" << QList<int>{1, 2} << QList<quint64>{0, 10 * s};
        QTest::newRow("one frame over a second")
            << "00:01:01" << QList<int>{0, 1, 2} << QList<quint64>{0, s + 588, 10 * s};
    }
    void leadInBeforeTrackOne()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<quint64>, starts);
        const CueParse parsed =
            parseCueSheet(QStringLiteral("FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n"
                                         "INDEX 01 %1\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n")
                              .arg(start));
        QVERIFY2(parsed.ok(), qPrintable(parsed.failure.text));
        const CueTrackPlan plan =
            cueTrackPlan(parsed.sheet, 0, 44100, 44100 * 20, CuePregap::ToTrackBefore);
        QVERIFY2(!plan.failure, qPrintable(plan.failure.text));
        QCOMPARE(numbersOf(plan), numbers);
        QCOMPARE(startsOf(plan), starts);
    }
};

// No application object is made, because only plain functions are called.
QTEST_APPLESS_MAIN(TestCueSheet)
#include "test_cue_sheet.moc"
