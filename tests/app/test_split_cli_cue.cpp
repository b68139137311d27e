// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split --cue on album images made here: a CUESHEET block written
// by metaflac, the same sheet as a .cue in CP1252, a Shift-JIS sheet, a sheet
// of two files, a sheet longer than its audio. Every cutting row runs both
// ways, encoded again and as a lossless copy.

#include "audio_fixtures.h"
#include "charset_text.h"
#include "flac_fixtures.h"
#include "split_cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows for a test that runs both ways of cutting: encoded again and copied.
void bothWays()
{
    // Each row fills the single copy column that the test reads with QFETCH(bool, copy); a true
    // value makes the test prepend --copy to its arguments.
    QTest::addColumn<bool>("copy");
    QTest::newRow("re-encode") << false;
    QTest::newRow("copy") << true;
}

// Samples per second per channel, matching r=44100 in the ffmpeg source; a cue frame is 1/75 s, so
// one frame is 44100 / 75 = 588 samples.
constexpr quint64 Rate = 44100;

// Track 1 after 3 s of hidden audio, gaps before tracks 2 and 3, titles
// with letters outside ASCII and one a file name cannot hold.
QString albumSheet(const QString &file)
{
    // The lines end in CRLF, and track 3 uses lower-case keywords with trailing blanks; the rows
    // still expect three named tracks from it. FILE names a .wav, but the image it is paired with
    // is a .flac. Times are MM:SS:FF at 75 frames per second, so 00:07:30 is 7 s plus 30 × 588
    // samples.
    return QStringLiteral("REM GENRE Rock\r\n"
                          "REM DATE 1980\r\n"
                          "REM COMMENT \"ripped here\"\r\n"
                          "CATALOG 0123456789012\r\n"
                          "PERFORMER \"Motörhead\"\r\n"
                          "TITLE \"Café Racer\"\r\n"
                          "FILE \"%1\" WAVE\r\n"
                          "  TRACK 01 AUDIO\r\n"
                          "    TITLE \"Café\"\r\n"
                          "    ISRC GBAJE8000001\r\n"
                          "    FLAGS DCP\r\n"
                          "    INDEX 00 00:00:00\r\n"
                          "    INDEX 01 00:03:00\r\n"
                          "  TRACK 02 AUDIO\r\n"
                          "    TITLE \"AC/DC?\"\r\n"
                          "    PERFORMER \"Guest Band\"\r\n"
                          "    INDEX 00 00:06:00\r\n"
                          "    INDEX 01 00:07:30\r\n"
                          "  track 03 audio   \r\n"
                          "    title \"Motörhead\"\r\n"
                          "    index 00 00:09:50\r\n"
                          "    index 01 00:10:00\r\n")
        .arg(file);
}

// Returns every value of the Vorbis comments whose name matches, joined with '|'. Only the entry's
// side is upper-cased, so `name` must be passed in upper case. A tag written twice shows as "a|b"
// and fails a single-value compare.
QString field(const QString &path, const QByteArray &name)
{
    QStringList values;
    for (const QByteArray &entry : fixtures::commentFields(path))
        if (entry.left(entry.indexOf('=')).toUpper() == name)
            values << QString::fromUtf8(entry.mid(entry.indexOf('=') + 1));
    return values.isEmpty() ? QStringLiteral("<none>") : values.join(u'|');
}

} // namespace

// Builds one noise image with an imported CUESHEET block in initTestCase, then runs the split tool
// on copies of it. Each result is checked against the image's decoded samples and tags.
class TestSplitCliCue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_album; // 13 s, its CUESHEET block imported, album.cue beside it in CP1252
    // Decoded samples of the untouched image; every cut must join back into exactly these.
    fixtures::Decoded m_albumAudio;

    // Callers pass bare file names such as album.flac and first place those files in `folder`.
    tessaline::test::CliResult run(const QString &folder, const QStringList &arguments) const
    {
        return tessaline::test::runSplitCli(folder, arguments);
    }

    // The pieces in `folder` are `names`, in that order, starting at
    // `starts` (samples); joined they are the input's audio.
    void checkPieces(const QString &folder, const QStringList &names, const QList<quint64> &starts,
                     const fixtures::Decoded &input)
    {
        // The listing is sorted by name and must equal `names` exactly, so an extra .flac or a
        // different order fails. This is why the pattern row, whose name order is not track order,
        // does not come here.
        QStringList found = QDir(folder).entryList({"*.flac"}, QDir::Files, QDir::Name);
        QCOMPARE(found, names);
        std::vector<FLAC__int32> joined;
        for (int k = 0; k < names.size(); ++k) {
            const QString path = QDir(folder).filePath(names[k]);
            const fixtures::Decoded piece = fixtures::decodeFlac(path);
            QVERIFY2(piece.ok && piece.md5Ok, qPrintable(names[k]));
            // joined holds interleaved values, so dividing by channels gives the frames before
            // piece k. For piece 02 with gaps before it, that is 7 × 44100 + 30 × 588 = 326340.
            QCOMPARE(quint64(joined.size() / input.channels), starts[k]);
            joined.insert(joined.end(), piece.samples.begin(), piece.samples.end());
            // The sheet describes the whole image: no piece carries it on.
            QVERIFY(fixtures::blocksOfType(path, 5).isEmpty());
            // The sheet could also travel as a CUESHEET comment, so that is checked as well as
            // block type 5.
            QCOMPARE(field(path, "CUESHEET"), QStringLiteral("<none>"));
        }
        // Equality shows that no sample is dropped or doubled at any cut, and that the last piece
        // runs to the image's end.
        QVERIFY(joined == input.samples);
    }

private Q_SLOTS:
    // A QSKIP here skips every test in the class, so all of them need both tools.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString metaflac = QStandardPaths::findExecutable("metaflac");
        if (metaflac.isEmpty() || fixtures::ffmpegPath().isEmpty())
            QSKIP("metaflac and ffmpeg are needed");
        QVERIFY(QDir(m_dir.path()).mkpath("album"));
        m_album = m_dir.filePath("album/album.flac");
        // Noise: every piece's samples differ from every other's.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=13:r=44100:a=0.3:s=7", "-ac",
                                  "2", "-sample_fmt", "s16", "-metadata", "title=Album Image",
                                  "-metadata", "artist=Someone", "-metadata", "ISRC=XX0000000000",
                                  "-metadata", "LABEL=Bronze", m_album}));
        const QString cue = m_dir.filePath("album/album.cue");
        // CP1252 stores é and ö as single bytes that are not UTF-8, so reading this sheet depends
        // on how the charset is handled. Its FILE line names album.wav, not the image.
        QVERIFY(fixtures::writeAll(cue, fixtures::encoded(albumSheet("album.wav"), "CP1252")));
        // The FLAC CUESHEET block holds offsets, indices, ISRC and catalog but no titles or
        // performers. This is why the block-alone row expects "Track NN" names.
        QVERIFY(fixtures::runTool(metaflac, {"--import-cuesheet-from=" + cue, m_album}));
        // Type 5 is CUESHEET in the FLAC metadata numbering; exactly one such block must exist
        // after the import.
        QCOMPARE(fixtures::blocksOfType(m_album, 5).size(), 1);
        m_albumAudio = fixtures::decodeFlac(m_album);
        QVERIFY(m_albumAudio.ok);
        // 13 s × 44100 = 573300 frames, the length every cut is measured against.
        QCOMPARE(m_albumAudio.length(), 13 * Rate);
    }

    void cutsAtTheTracks_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("withSheet"); // album.cue beside the image, else its block only
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<quint64>>("starts");
        QTest::addColumn<bool>("twice"); // the image listed twice: its pieces made again
        const QStringList named{"00 - Track 00.flac", "01 - Café.flac", "02 - AC_DC_.flac",
                                "03 - Motörhead.flac"};
        // Pieces start at each INDEX 01: 0 for the hidden track 00, 3 s, 7 s + 30 frames = 326340,
        // and 10 s = 441000. Each gap stays at the end of the track before it.
        const QList<quint64> toTrackBefore{0, 3 * Rate, 7 * Rate + 30 * 588, 10 * Rate};
        // With --pregap=start, tracks 2 and 3 start at their INDEX 00: 6 s = 264600 and 9 s + 50
        // frames = 396900 + 29400 = 426300. Track 1 still starts at 3 s, because 0–3 s remains the
        // separate track 00.
        const QList<quint64> toOwnTrack{0, 3 * Rate, 6 * Rate, 9 * Rate + 50 * 588};
        for (const bool copy : {false, true}) {
            const QStringList mode = copy ? QStringList{"--copy"} : QStringList{};
            const char *how = copy ? "copy" : "re-encode";
            QTest::addRow("%s: .cue, gaps end the track before", how)
                << mode + QStringList{"--cue"} << true << named << toTrackBefore << false;
            QTest::addRow("%s: .cue, gaps start their own track", how)
                << mode + QStringList{"--cue", "--pregap=start"} << true << named << toOwnTrack
                << false;
            // The expected listing is still four pieces with intact samples. A second pass over
            // the same input must therefore leave no extra or duplicate files.
            QTest::addRow("%s: .cue, the image listed twice", how)
                << mode + QStringList{"--cue"} << true << named << toTrackBefore << true;
            QTest::addRow("%s: CUESHEET block alone", how)
                << mode + QStringList{"--cue"} << false
                << QStringList{"00 - Track 00.flac", "01 - Track 01.flac", "02 - Track 02.flac",
                               "03 - Track 03.flac"}
                << toTrackBefore << false;
            // {n} is unpadded, so the hidden track is 0. A track without its own PERFORMER takes
            // the album's, while track 2 takes "Guest Band". An empty starts list marks this row
            // for the name-only check.
            QTest::addRow("%s: named by pattern", how)
                << mode + QStringList{"--cue", "--name", "{artist} - {n} {title} of {name}"} << true
                << QStringList{"Guest Band - 2 AC_DC_ of album.flac",
                               "Motörhead - 0 Track 00 of album.flac",
                               "Motörhead - 1 Café of album.flac",
                               "Motörhead - 3 Motörhead of album.flac"}
                << QList<quint64>{} << false;
        }
    }
    void cutsAtTheTracks()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, withSheet);
        QFETCH(QStringList, names);
        QFETCH(QList<quint64>, starts);
        QFETCH(bool, twice);
        // A fresh directory per row keeps one row's pieces out of the next row's listing.
        QTemporaryDir work;
        const QString in = work.filePath("in");
        const QString out = work.filePath("out");
        QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
        // The sheet is picked up beside the image by the shared base name album; without it, only
        // the embedded block is left.
        QVERIFY(QFile::copy(m_album, in + "/album.flac"));
        if (withSheet)
            QVERIFY(QFile::copy(m_dir.filePath("album/album.cue"), in + "/album.cue"));
        const auto result = run(in, options + QStringList{"--out", out, "album.flac"} +
                                        (twice ? QStringList{"album.flac"} : QStringList{}));
        QVERIFY2(result.code == 0, qPrintable(result.err + result.out));
        if (starts.isEmpty()) { // named by pattern: order by name is not by track
            QCOMPARE(QDir(out).entryList({"*.flac"}, QDir::Files, QDir::Name), names);
            return;
        }
        checkPieces(out, names, starts, m_albumAudio);

        // names[0] is the hidden track 00, so names[1] and names[2] are tracks 1 and 2.
        const QString first = out + '/' + names[1];
        const QString second = out + '/' + names[2];
        // ARTIST comes from the album PERFORMER, because track 1 has none. TRACKTOTAL counts 3,
        // leaving out track 00. DATE, GENRE and COMMENT come from REM lines. The track ISRC
        // replaces the image's ISRC, which would otherwise show as "a|b". LABEL survives from the
        // image's own tags.
        if (withSheet) {
            const struct
            {
                const char *field;
                const char *value;
            } tags[] = {{"TITLE", "Café"},          {"ARTIST", "Motörhead"},
                        {"ALBUM", "Café Racer"},    {"ALBUMARTIST", "Motörhead"},
                        {"TRACKNUMBER", "1"},       {"TRACKTOTAL", "3"},
                        {"DATE", "1980"},           {"GENRE", "Rock"},
                        {"COMMENT", "ripped here"}, {"ISRC", "GBAJE8000001"},
                        {"LABEL", "Bronze"}};
            for (const auto &tag : tags)
                QCOMPARE(field(first, tag.field), QString::fromUtf8(tag.value));
            QCOMPARE(field(second, "TITLE"), QStringLiteral("AC/DC?"));
            QCOMPARE(field(second, "ARTIST"), QStringLiteral("Guest Band"));
            // Track 2 has no ISRC line, and the image's own ISRC is not carried onto it either.
            QCOMPARE(field(second, "ISRC"), QStringLiteral("<none>"));
            QCOMPARE(field(out + '/' + names[0], "TRACKNUMBER"), QStringLiteral("0"));
        } else {
            // The block has no titles: the input's other tags stay, its own title does not.
            QCOMPARE(field(first, "TITLE"), QStringLiteral("Track 01"));
            // With no PERFORMER, the image's artist tag stays on the piece.
            QCOMPARE(field(first, "ARTIST"), QStringLiteral("Someone"));
            // The ISRC comes from the imported block, not from the image's own ISRC tag.
            QCOMPARE(field(first, "ISRC"), QStringLiteral("GBAJE8000001"));
            QCOMPARE(field(first, "TRACKNUMBER"), QStringLiteral("1"));
        }
    }

    // A sheet in Shift-JIS, given by hand under another name.
    void readsAShiftJisSheet_data() { bothWays(); }
    // The sheet's base name differs from image.flac, so it is named with --cue=jp.cue. No
    // --cue-charset is given, so the Shift-JIS bytes must be read without being told the charset.
    // The cut at 8 s gives pieces of 8 s and 5 s.
    void readsAShiftJisSheet()
    {
        QFETCH(bool, copy);
        QTemporaryDir work;
        QVERIFY(QFile::copy(m_album, work.filePath("image.flac")));
        const QString sheet =
            QStringLiteral("PERFORMER \"宇多田ヒカル\"\nTITLE \"夜明けのスキャット\"\n"
                           "FILE \"image.wav\" WAVE\n"
                           "TRACK 01 AUDIO\nTITLE \"桜の歌\"\nINDEX 01 00:00:00\n"
                           "TRACK 02 AUDIO\nTITLE \"日本のうた\"\nINDEX 01 00:08:00\n");
        QVERIFY(fixtures::writeAll(work.filePath("jp.cue"), fixtures::encoded(sheet, "SHIFT_JIS")));
        const QString out = work.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QStringList options{"--cue=jp.cue", "--out", out, "image.flac"};
        if (copy)
            options.prepend("--copy");
        const auto result = run(work.path(), options);
        QVERIFY2(result.code == 0, qPrintable(result.err));
        checkPieces(out, {"01 - 桜の歌.flac", "02 - 日本のうた.flac"}, {0, 8 * Rate}, m_albumAudio);
        // Track 2 has no PERFORMER, so ARTIST falls back to the album's.
        QCOMPARE(field(out + "/02 - 日本のうた.flac", "ARTIST"), QStringLiteral("宇多田ヒカル"));
        QCOMPARE(field(out + "/02 - 日本のうた.flac", "ALBUM"),
                 QStringLiteral("夜明けのスキャット"));
    }

    // A sheet of two files, given alone: each file it names beside it is cut
    // at its own tracks, numbered as on the disc.
    void cutsEveryFileOfASheet_data() { bothWays(); }
    // No input file is listed; the inputs are the sheet's FILE entries, with .wav resolving to the
    // .flac copies beside it. Both sides are the 13 s image. Two runs 5–13 s = 8 s, and Four runs
    // 12–13 s = 1 s.
    void cutsEveryFileOfASheet()
    {
        QFETCH(bool, copy);
        QTemporaryDir work;
        const QString out = work.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QFile::copy(m_album, work.filePath("Side A.flac")));
        QVERIFY(QFile::copy(m_album, work.filePath("Side B.flac")));
        QVERIFY(fixtures::writeAll(work.filePath("vinyl.cue"),
                                   "TITLE \"Vinyl\"\n"
                                   "FILE \"Side A.wav\" WAVE\n"
                                   "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nTITLE \"Two\"\nINDEX 01 00:05:00\n"
                                   "FILE \"Side B.wav\" WAVE\n"
                                   "TRACK 03 AUDIO\nTITLE \"Three\"\nINDEX 01 00:00:00\n"
                                   "TRACK 04 AUDIO\nTITLE \"Four\"\nINDEX 01 00:12:00\n"));
        QStringList options{"--cue=vinyl.cue", "--out", out};
        if (copy)
            options.prepend("--copy");
        const auto result = run(work.path(), options);
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QCOMPARE(
            QDir(out).entryList({"*.flac"}, QDir::Files, QDir::Name),
            (QStringList{"01 - One.flac", "02 - Two.flac", "03 - Three.flac", "04 - Four.flac"}));
        QCOMPARE(fixtures::decodeFlac(out + "/02 - Two.flac").length(), 8 * Rate);
        QCOMPARE(fixtures::decodeFlac(out + "/04 - Four.flac").length(), 1 * Rate);
        // Numbering carries across files: Three is 3 of 4, not 1 of 2.
        QCOMPARE(field(out + "/03 - Three.flac", "TRACKNUMBER"), QStringLiteral("3"));
        QCOMPARE(field(out + "/03 - Three.flac", "TRACKTOTAL"), QStringLiteral("4"));
    }

    // A sheet longer than its audio fails the file, naming the track and the
    // time; nothing is written.
    void refusesATrackPastTheEnd_data() { bothWays(); }
    // 00:14:20 is 14 s + 20/75 s = 14.2667 s, printed as 00:00:14.267, beyond 13 s of audio.
    // Output goes to the same folder, so the listing shows that even tracks 1 and 2, which fit,
    // were not written.
    void refusesATrackPastTheEnd()
    {
        QFETCH(bool, copy);
        QTemporaryDir work;
        QVERIFY(QFile::copy(m_album, work.filePath("short.flac")));
        QVERIFY(fixtures::writeAll(work.filePath("short.cue"),
                                   "FILE \"short.flac\" WAVE\n"
                                   "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 00:10:00\n"
                                   "TRACK 03 AUDIO\nINDEX 01 00:14:20\n"));
        QStringList options{"--cue", "--out", work.path(), "short.flac"};
        if (copy)
            options.prepend("--copy");
        const auto result = run(work.path(), options);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains("track 3 INDEX 01 at 00:00:14.267 is past the end of the "
                                     "audio (00:00:13)"),
                 qPrintable(result.err));
        QCOMPARE(QDir(work.path()).entryList({"*.flac"}, QDir::Files), QStringList{"short.flac"});
    }

    // Code 2 is for arguments refused before any sheet is read; code 1 is for a sheet that is
    // found but cannot be parsed or decoded.
    void refusesWhatItCannotUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("not flac") << QStringList{"--cue", "tone.wav"} << 2
                                  << "tone.wav is not a FLAC file; --parts, --at, --at-file, "
                                     "--silence, --min-last, --snap, --cue,";
        QTest::newRow("pregap alone")
            << QStringList{"--pregap=start", "album.flac"} << 2 << "--pregap goes with --cue only";
        QTest::newRow("pregap elsewhere") << QStringList{"--cue", "--pregap=middle", "album.flac"}
                                          << 2 << "\"middle\" of --pregap";
        QTest::newRow("unknown charset")
            << QStringList{"--cue", "--cue-charset=klingon", "album.flac"} << 2
            << "\"klingon\" of --cue-charset is not known";
        QTest::newRow("with --at")
            << QStringList{"--cue", "--at", "0:05", "album.flac"} << 2 << "does not go with --at";
        QTest::newRow("sheet not there") << QStringList{"--cue=none.cue"} << 2 << "none.cue";
        QTest::newRow("unreadable line")
            << QStringList{"--cue=bad.cue", "album.flac"} << 1 << "line 2: ";
        // album.cue is CP1252, so its é and ö bytes are invalid UTF-8 once UTF-8 is forced.
        QTest::newRow("wrong charset forced")
            << QStringList{"--cue", "--cue-charset=UTF-8", "album.flac"} << 1
            << "it is not UTF-8 text";
    }
    // Every row runs in the shared album folder. tone.wav and bad.cue are written before the
    // listing is taken, so the final compare shows that a refused run adds or removes nothing.
    void refusesWhatItCannotUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString folder = m_dir.filePath("album");
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=1", folder + "/tone.wav"}));
        QVERIFY(fixtures::writeAll(folder + "/bad.cue", "FILE x.wav WAVE\nTRAK 01 AUDIO\n"));
        const QStringList before = QDir(folder).entryList(QDir::Files);
        const auto result = run(folder, arguments + QStringList{"--out", folder});
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    }

    // The dry run shows the same plan, with the tracks' names.
    void dryRunShowsTheTracks()
    {
        const auto result = run(m_dir.filePath("album"), {"--cue", "--dry-run", "album.flac"});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // Start 7 s + 30/75 s = 7.400 s. The length runs to track 3 at 10 s, giving 2.6 s, and 2.6
        // × 44100 = 114660 samples.
        QVERIFY2(result.out.contains("02 - AC_DC_.flac  start 00:00:07.400  length 00:00:02.600 "
                                     "(114660 samples)"),
                 qPrintable(result.out));
        // Four lines, one for each of tracks 00 to 03 and nothing more.
        QCOMPARE(result.out.count('\n'), 4);
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestSplitCliCue)
#include "test_split_cli_cue.moc"
