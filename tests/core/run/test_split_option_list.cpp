// SPDX-License-Identifier: GPL-3.0-or-later
// The split options as the settings keep them and as the command line reads
// them: one list, one options object.

#include "settings_file.h"

#include "core/help/program_info.h"
#include "core/run/command_options.h"
#include "core/run/cut_options.h"
#include "core/run/split_option_list.h"
#include "core/settings/settings_store.h"

#include <QTest>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The arguments as tessaline-split's option reader hands them on ("--flag"
// or "--flag VALUE"), read by the same readCutOptions.
CutOptions parsed(const QStringList &arguments, int *level)
{
    // Each argument is taken as a flag with its two leading dashes dropped; it takes the next
    // argument as its value only when that one does not itself start with "--". For {"--parts",
    // "4", "--number"}, parts gets "4" and number is set with an empty value.
    OptionValues given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString name = arguments.at(i).mid(2);
        const bool takesValue =
            i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"));
        // The ++i consumes the value, so the next pass of the loop starts at the following flag.
        given.set(name, takesValue ? arguments.at(++i) : QString());
    }
    *level = given.isSet(QStringLiteral("compression"))
                 ? given.value(QStringLiteral("compression")).toInt()
                 : 5;
    // The level is read apart from readCutOptions and handed back through level, 5 when
    // --compression is absent, so that callers can set it beside the window's compressionLevel.
    return readCutOptions(given);
}

// Starts from the default values and lays each "Key=value" change over them. section(u'=', 1)
// keeps everything after the first '=', so a value that holds '=' stays whole.
SplitOptionValues with(const QStringList &changes)
{
    SplitOptionValues values = defaultSplitOptionValues();
    for (const QString &change : changes)
        values.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
    return values;
}

} // namespace

// Checks the one list of split options against itself, against the settings file, against the
// command line's option table and reader, and against the window's options object, and also checks
// the about text and the manual reader.
class TestSplitOptionList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a settings file with nothing stored, which
    // valuesRoundTripThroughTheSettings relies on when it expects the defaults on its first read.
    void init() { forgetSettings(); }

    // Every settings key of the list is its own, and every flag is one the
    // command line knows.
    void everyOptionHasItsKeysAndFlag()
    {
        // Gathers every non-empty switch and value key seen so far, so a key used by two options
        // fails at its second use.
        QSet<QString> keys;
        for (const SplitOption &option : splitOptionList()) {
            for (const char *key : {option.switchKey, option.valueKey}) {
                if (!*key)
                    continue;
                QVERIFY2(!keys.contains(QLatin1String(key)), key);
                keys.insert(QLatin1String(key));
            }
            QVERIFY(*option.switchKey || *option.valueKey);
            // An explanation must be a single line of more than 20 bytes.
            QVERIFY(QByteArray(option.explanation).size() > 20);
            QVERIFY(!QByteArray(option.explanation).contains('\n'));
            // Pointer identity: the lookup by flag must find this very entry, so no earlier entry
            // may share its flag.
            QCOMPARE(splitOptionByFlag(QLatin1String(option.flag)), &option);
            // The window hands a value on exactly where the command line needs one.
            const CommandOption *row = commandOption(QLatin1String(option.flag));
            QVERIFY2(row && row->help, option.flag);
            // A value-taking option must have a command-line row with a value name that is not
            // optional, and a switch must not.
            QCOMPARE(row->valueName && !row->optionalValue,
                     option.kind != SplitOption::Kind::Switch);
            QStringList arguments{QStringLiteral("--") + QLatin1String(option.flag)};
            // A value-taking option is handed its default; when that default is empty, "UTF-8" is
            // handed instead.
            if (option.kind != SplitOption::Kind::Switch)
                arguments << (*option.defaultValue ? QLatin1String(option.defaultValue)
                                                   : QLatin1String("UTF-8"));
            // A companion goes with a switch of the list, and only with it.
            if (*option.follows) {
                // Finds the option whose switch key is the one named in follows; the last match
                // wins if several share it.
                const SplitOption *switched = nullptr;
                for (const SplitOption &other : splitOptionList())
                    if (QByteArray(other.switchKey) == option.follows)
                        switched = &other;
                QVERIFY2(switched && switched->kind == SplitOption::Kind::Switch, option.flag);
                int level = 0;
                // Given alone, the companion must be refused; with its switch's flag put before
                // it, it must then parse.
                QVERIFY2(bool(parsed(arguments, &level).failure), option.flag);
                arguments.prepend(QStringLiteral("--") + QLatin1String(switched->flag));
            }
            int level = 0;
            // Every option's arguments, with the switch in front for a companion, must parse
            // without failure.
            QVERIFY2(!parsed(arguments, &level).failure, option.flag);
        }
        // The copy shares its key with the list's context menu, as before.
        QVERIFY(keys.contains("LosslessCopy"));
    }

    void valuesRoundTripThroughTheSettings()
    {
        SettingsStore settings;
        // With nothing stored, reading gives exactly the defaults.
        QCOMPARE(readSplitOptionValues(settings), defaultSplitOptionValues());
        // One value is changed for each kind of option, including a name pattern with blanks and
        // braces, and a character set.
        const SplitOptionValues chosen =
            with({"Compression=8", "LosslessCopy=1", "EqualPartsOn=1", "EqualParts=7", "SnapOn=1",
                  "Snap=0:02", "MinLastOn=1", "MinLast=1:00", "NamePatternOn=1",
                  "NamePattern={n:02} {name}", "NumberTracks=1", "CueTracks=1", "CuePregap=start",
                  "CueCharset=WINDOWS-1251"});
        // A falsy return counts as a successful save here.
        QVERIFY(!saveSplitOptionValues(settings, chosen));
        QCOMPARE(readSplitOptionValues(settings), chosen);
        // As another copy of the program reads the file.
        QCOMPARE(storedValue("EqualParts").toString(), QString("7"));
        QCOMPARE(storedValue("NamePattern").toString(), QString("{n:02} {name}"));
        QCOMPARE(storedValue("LosslessCopy").toString(), QString("1"));
        QCOMPARE(storedValue("CuePregap").toString(), QString("start"));
        QCOMPARE(storedValue("CueCharset").toString(), QString("WINDOWS-1251"));
        // The store's own accessor sees the copy choice under the same LosslessCopy key.
        QCOMPARE(settings.losslessCopy(), true);
    }

    // The window's choices and tessaline-split's arguments give the same
    // options object.
    void choicesAreTheCommandLinesOptions_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("arguments");
        // Each row pairs changes laid over the defaults with the arguments that
        // splitOptionArguments must produce from them.
        QTest::newRow("defaults") << QStringList() << QStringList();
        QTest::newRow("level 0") << QStringList{"Compression=0"}
                                 << QStringList{"--compression", "0"};
        // With the copy on, compression level 2 is not passed on, so no --compression appears.
        QTest::newRow("copy (the level left out)")
            << QStringList{"Compression=2", "LosslessCopy=1"} << QStringList{"--copy"};
        QTest::newRow("equal parts")
            << QStringList{"EqualPartsOn=1", "EqualParts=4"} << QStringList{"--parts", "4"};
        // A switch that is off emits nothing, even with its number stored beside it.
        QTest::newRow("equal parts off keeps its number")
            << QStringList{"EqualPartsOn=0", "EqualParts=4"} << QStringList();
        QTest::newRow("snap") << QStringList{"SnapOn=1", "Snap=0:03"}
                              << QStringList{"--snap", "0:03"};
        QTest::newRow("min-last in seconds")
            << QStringList{"MinLastOn=1", "MinLast=45"} << QStringList{"--min-last", "45"};
        QTest::newRow("names") << QStringList{"NamePatternOn=1", "NamePattern=Part {n} {name}"}
                               << QStringList{"--name", "Part {n} {name}"};
        QTest::newRow("numbers") << QStringList{"NumberTracks=1"} << QStringList{"--number"};
        QTest::newRow("cue sheet tracks") << QStringList{"CueTracks=1"} << QStringList{"--cue"};
        QTest::newRow("cue sheet tracks, else equal parts")
            << QStringList{"CueTracks=1", "EqualPartsOn=1", "EqualParts=4"}
            << QStringList{"--cue", "--parts", "4"};
        QTest::newRow("cue sheet tracks, pregap to its own track")
            << QStringList{"CueTracks=1", "CuePregap=start"}
            << QStringList{"--cue", "--pregap", "start"};
        // "end" is the pregap's default, so no --pregap is emitted.
        QTest::newRow("cue sheet tracks, pregap at its default")
            << QStringList{"CueTracks=1", "CuePregap=end"} << QStringList{"--cue"};
        QTest::newRow("cue sheet tracks in a character set")
            << QStringList{"CueTracks=1", "CueCharset=SHIFT_JIS"}
            << QStringList{"--cue", "--cue-charset", "SHIFT_JIS"};
        // Blanks the window leaves out of a character set are left out of the
        // command it shows too.
        QTest::newRow("character set with blanks around it")
            << QStringList{"CueTracks=1", "CueCharset= CP1252 "}
            << QStringList{"--cue", "--cue-charset", "CP1252"};
        // A character set of blanks alone trims to nothing and emits no --cue-charset.
        QTest::newRow("blank character set")
            << QStringList{"CueTracks=1", "CueCharset=  "} << QStringList{"--cue"};
        // Companions of cue sheet tracks are dropped when cue sheet tracks are off.
        QTest::newRow("pregap and character set, cue sheets off")
            << QStringList{"CueTracks=0", "CuePregap=start", "CueCharset=SHIFT_JIS"}
            << QStringList();
        QTest::newRow("pauses") << QStringList{"SilenceOn=1", "Silence=1.5,-60dB"}
                                << QStringList{"--silence", "1.5,-60dB"};
        QTest::newRow("pauses at the default level")
            << QStringList{"SilenceOn=1", "Silence=0:03"} << QStringList{"--silence", "0:03"};
        QTest::newRow("pauses, off") << QStringList{"SilenceOn=0", "Silence=1"} << QStringList();
        QTest::newRow("all") << QStringList{"Compression=8",  "EqualPartsOn=1", "EqualParts=3",
                                            "SnapOn=1",       "Snap=1:30:00",   "MinLastOn=1",
                                            "MinLast=0:10",   "NumberTracks=1", "NamePatternOn=1",
                                            "NamePattern={n}"}
                             << QStringList{"--compression", "8",       "--parts",    "3",
                                            "--snap",        "1:30:00", "--min-last", "0:10",
                                            "--name",        "{n}",     "--number"};
    }
    void choicesAreTheCommandLinesOptions()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, arguments);
        const SplitOptionValues values = with(changes);
        // Compared as sets, so the order in which flags come out does not matter.
        const QStringList made = splitOptionArguments(values);
        QCOMPARE(QSet<QString>(made.cbegin(), made.cend()),
                 QSet<QString>(arguments.cbegin(), arguments.cend()));

        const SplitRunOptions window = splitRunOptions(values);
        int level = -1;
        // The made arguments are parsed back with the command line's reader, which closes the loop
        // from window choices to CutOptions.
        const CutOptions line = parsed(made, &level);
        QCOMPARE(window.cut.failure.text, QString());
        QCOMPARE(line.failure.text, QString());
        if (!window.cut.copyFrames) // a copy encodes only the frames at the cuts, at its own level
            QCOMPARE(window.compressionLevel, level);
        // Field by field, the window's options and the parsed ones must match, so any field added
        // to CutOptions needs a line here.
        QCOMPARE(window.cut.copyFrames, line.copyFrames);
        QCOMPARE(window.cut.flac.parts, line.flac.parts);
        QCOMPARE(window.cut.flac.snapSeconds, line.flac.snapSeconds);
        QCOMPARE(window.cut.flac.minLastSeconds, line.flac.minLastSeconds);
        QCOMPARE(window.cut.flac.namePattern, line.flac.namePattern);
        QCOMPARE(window.cut.flac.number, line.flac.number);
        QCOMPARE(window.cut.flac.kind, line.flac.kind);
        QCOMPARE(window.cut.flac.cue.sheetPath, line.flac.cue.sheetPath);
        QCOMPARE(window.cut.flac.cue.gapsToOwnTrack, line.flac.cue.gapsToOwnTrack);
        QCOMPARE(window.cut.flac.cue.charset, line.flac.cue.charset);
        QCOMPARE(window.cut.flac.pause.minimumNs, line.flac.pause.minimumNs);
        QCOMPARE(window.cut.flac.pause.thresholdDb, line.flac.pause.thresholdDb);
        QCOMPARE(window.cut.flacOnly(), line.flacOnly());
    }

    // A choice that is on but cannot be used is named; one that is off is
    // not looked at.
    void unusableChoicesAreNamed_data()
    {
        QTest::addColumn<QStringList>("changes");
        // Each row names a piece of text the failure must contain.
        QTest::addColumn<QString>("named"); // "" when usable
        QTest::newRow("level 9") << QStringList{"Compression=9"} << "compression level";
        QTest::newRow("level 9 is refused also beside a copy")
            << QStringList{"Compression=9", "LosslessCopy=1"} << "compression level";
        QTest::newRow("level left empty") << QStringList{"Compression="} << "compression level";
        QTest::newRow("0 parts") << QStringList{"EqualPartsOn=1", "EqualParts=0"} << "--parts";
        // One more than the 1000000 named in the expected message.
        QTest::newRow("parts past the most")
            << QStringList{"EqualPartsOn=1", "EqualParts=1000001"} << "from 1 to 1000000";
        QTest::newRow("cue sheet tracks and pauses")
            << QStringList{"CueTracks=1", "SilenceOn=1"} << "does not go with";
        // The two clash only when both are on; pauses off leaves no failure.
        QTest::newRow("cue sheet tracks, pauses off")
            << QStringList{"CueTracks=1", "SilenceOn=0"} << "";
        QTest::newRow("pregap elsewhere")
            << QStringList{"CueTracks=1", "CuePregap=middle"} << "\"middle\" of --pregap";
        QTest::newRow("unknown character set") << QStringList{"CueTracks=1", "CueCharset=klingon"}
                                               << "\"klingon\" of --cue-charset is not known";
        // An unknown character set is not checked while cue sheets are off.
        QTest::newRow("unknown character set, cue sheets off")
            << QStringList{"CueTracks=0", "CueCharset=klingon"} << "";
        QTest::newRow("0 parts, off") << QStringList{"EqualPartsOn=0", "EqualParts=0"} << "";
        QTest::newRow("snap of letters") << QStringList{"SnapOn=1", "Snap=soon"} << "--snap";
        QTest::newRow("snap of 0") << QStringList{"SnapOn=1", "Snap=0:00"} << "--snap";
        QTest::newRow("min-last empty") << QStringList{"MinLastOn=1", "MinLast="} << "--min-last";
        QTest::newRow("pause of 0") << QStringList{"SilenceOn=1", "Silence=0"} << "--silence";
        QTest::newRow("pause above full scale")
            << QStringList{"SilenceOn=1", "Silence=2,3"} << "the level \"3\" of --silence";
        QTest::newRow("pause of letters, off") << QStringList{"SilenceOn=0", "Silence=x"} << "";
        QTest::newRow("pauses and equal parts")
            << QStringList{"SilenceOn=1", "EqualPartsOn=1"} << "not both --parts and --silence";
        QTest::newRow("pauses and snap")
            << QStringList{"SilenceOn=1", "SnapOn=1"} << "does not go with --silence";
        QTest::newRow("pattern of an unknown field")
            << QStringList{"NamePatternOn=1", "NamePattern={name} {x}"} << "name pattern";
        QTest::newRow("pattern not closed")
            << QStringList{"NamePatternOn=1", "NamePattern={n"} << "name pattern";
        QTest::newRow("pattern with a folder")
            << QStringList{"NamePatternOn=1", "NamePattern=a/{n}"} << "name pattern";
    }
    void unusableChoicesAreNamed()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, named);
        // Only the failure text of the cut options is looked at; an empty named expects it to be
        // empty.
        const QString error = splitRunOptions(with(changes)).cut.failure.text;
        if (named.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.contains(named), qPrintable(error));
    }

    void aboutNamesTheVersionsInUse()
    {
        const ProgramInfo info = programInfo();
        // The Qt version must be the one the test runs against, as qVersion gives it.
        QCOMPARE(info.qt, QString::fromLatin1(qVersion()));
        QVERIFY(info.flac.startsWith(u'1'));
        QVERIFY2(!info.mediaInfo.isEmpty(), "libmediainfo is installed");
        // On failure, the reported ffmpeg problem is printed as the reason.
        QVERIFY2(!info.ffmpeg.isEmpty(), qPrintable(info.ffmpegProblem));
        const QString text = aboutText(info);
        for (const QString &part :
             QStringList{QStringLiteral("Tessaline ") + QStringLiteral(TESSALINE_VERSION),
                         QStringLiteral("GPL-3.0-or-later"), QStringLiteral("Qt ") + info.qt,
                         QStringLiteral("libFLAC ") + info.flac,
                         QStringLiteral("MediaInfo ") + info.mediaInfo, QStringLiteral("ffmpeg ")})
            QVERIFY2(text.contains(part), qPrintable(part + " in:\n" + text));

        // A copy of the info with ffmpeg cleared checks the about text's wording when ffmpeg is
        // absent, with the stored problem shown beside it.
        ProgramInfo without = info;
        without.ffmpeg.clear();
        without.ffmpegProblem = QStringLiteral("Install it with apt-get install ffmpeg.");
        QVERIFY(aboutText(without).contains("ffmpeg: not found"));
        QVERIFY(aboutText(without).contains(without.ffmpegProblem));
    }

    void manualIsTheManualPageSetAsText()
    {
        const QString page = QStringLiteral(TESSALINE_SOURCE_DIR "/data/man/tessaline.1");
        // manualFile returns the first listed path that exists: the .gz path is absent, so the
        // page is chosen. An empty string means none exists.
        QCOMPARE(manualFile({"/nonexistent/tessaline.1.gz", page}), page);
        QCOMPARE(manualFile({"/nonexistent/tessaline.1"}), QString());
        const Result<QString> read = manualText(page);
        QVERIFY2(read, qPrintable(read.failure().text));
        const QString text = *read;
        QVERIFY2(text.contains("NAME") && text.contains("Start Splitting"), qPrintable(text));
        // QChar(8) is backspace, which formatted man output uses for bold and underline
        // overstrikes.
        QVERIFY(!text.contains(QChar(8))); // no overstrikes
        // .TH is the troff title macro; its absence shows the text was formatted rather than read
        // raw.
        QVERIFY(!text.contains(".TH"));    // set, not the source
        const QString readme = QStringLiteral(TESSALINE_SOURCE_DIR "/README.md");
        // A non-man file such as the README is returned as its own text; valueOr gives an empty
        // string on failure, so the startsWith check then fails.
        QVERIFY(manualText(readme).valueOr(QString()).startsWith("# Tessaline"));
        const Result<QString> none = manualText("/nonexistent/README.md");
        // A missing file fails as Unreadable, with a text to show.
        QCOMPARE(none.failure().kind, FailureKind::Unreadable);
        QVERIFY(!none.failure().text.isEmpty());
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestSplitOptionList)
#include "test_split_option_list.moc"
