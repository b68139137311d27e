// SPDX-License-Identifier: GPL-3.0-or-later
// tessaline-split as a user runs it: arguments, messages, exit codes, signals.
// Every run has no display at all.

#include "audio_fixtures.h"
#include "fake_tool.h"
#include "flac_fixtures.h"

#include "core/run/split_option_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Each test starts the built tessaline-split as its own process and judges only what a user sees:
// the exit code, stdout, stderr and the files left in m_out. initTestCase makes the inputs once in
// m_dir, which all tests share, and init empties m_out before each test.
class TestSplitCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone;   // 12 s
    QString m_wav;    // 12 s, for the ffmpeg way
    QString m_tagged; // 12 s, its tag block claims 16 tags and holds 1
    QString m_short;  // 15 s, the last 40 % of its bytes gone
    // init sets this to an empty "out" folder in m_dir before each test, so the pieces a run
    // leaves can be compared exactly.
    QString m_out;

    struct Result
    {
        int code = -1;
        QString out;
        QString err;
    };

    // Builds the environment each run gets. It starts from the caller's, drops the variables that
    // could select a display or the ffmpeg to use, then adds at most one NAME=value pair. The pair
    // is split at its first '=', so "PATH=a=b" sets PATH to "a=b".
    QProcessEnvironment headless(const QString &extra = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        // Removed so the caller's shell cannot pick the ffmpeg. Rows that need another one pass it
        // back through extra.
        env.remove("TESSALINE_FFMPEG");
        if (!extra.isEmpty())
            env.insert(extra.section('=', 0, 0), extra.section('=', 1));
        return env;
    }

    // Turns the placeholder words in a row into real paths. For example, "OUT/none" becomes m_out
    // followed by "/none", and MISSING names a file in m_dir that initTestCase never makes. Each
    // word is replaced wherever it occurs, in the order written.
    QString expand(QString text) const
    {
        return text.replace("TONE", m_tone)
            .replace("WAVE", m_wav)
            .replace("TAGGED", m_tagged)
            .replace("SHORT", m_short)
            .replace("OUT", m_out)
            .replace("MISSING", m_dir.filePath("missing.flac"))
            .replace("TMP", m_dir.path());
    }

    // TESSALINE_BIN_DIR and the name are adjacent string literals, joined at compile time into one
    // path.
    static QString program() { return QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split"); }

private Q_SLOTS:
    // Runs once before all tests. It makes a 12 s FLAC tone and a 12 s WAV tone, a copy named
    // "-dash.flac" for the option rows, and an empty folder to stand as a PATH without ffmpeg. It
    // also makes a FLAC file with a damaged tag block and one that is cut short.
    void initTestCase()
    {
        m_tone = m_dir.filePath("tone.flac");
        QVERIFY(fixtures::makeTone(m_tone, 12));
        m_wav = m_dir.filePath("tone.wav");
        QVERIFY(fixtures::makeTone(m_wav, 12));
        QVERIFY(QFile::copy(m_tone, m_dir.filePath("-dash.flac")));
        QVERIFY(QDir(m_dir.path()).mkdir("empty-path"));
        m_tagged = m_dir.filePath("tagged.flac");
        QVERIFY(fixtures::makeTone(m_tagged, 12));
        // Swaps one metadata block of this copy for a tag block that claims 16 entries but holds
        // only the TITLE one. The TAGGED rows expect this damage to be reported.
        QVERIFY(fixtures::replaceBlock(
            m_tagged, 4, fixtures::tagBlockData("fixture", 16, {"TITLE=Damaged tags"})));
        const QString fifteen = m_dir.filePath("fifteen.flac");
        QVERIFY(fixtures::makeTone(fifteen, 15));
        const QByteArray bytes = fixtures::readAll(fifteen);
        m_short = m_dir.filePath("short.flac");
        // Keeps the first 60 % of the 15 s file's bytes. For 1000 bytes, 1000 * 6 / 10 = 600 are
        // written, so the stream ends partway through its audio.
        QVERIFY(fixtures::writeAll(m_short, bytes.left(bytes.size() * 6 / 10)));
    }

    // A mistake in the options: one line that says what, the way to the help,
    // exit status 2, and nothing else. A name that begins with "-" is one
    // unknown option, not one per letter.
    void usageErrorIsOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown long option")
            << QStringList{"--bogus", "TONE"} << "unknown option '--bogus'";
        QTest::newRow("unknown with a value")
            << QStringList{"--bogus=1", "TONE"} << "unknown option '--bogus=1'";
        // %1 takes the argument as typed, so one message serves the file name and both letter
        // clusters.
        const QString dashName = "unknown option '%1' (a file whose name begins with \"-\" goes "
                                 "after \"--\" or as ./%1)";
        QTest::newRow("a name that begins with -")
            << QStringList{"-dash.flac"} << dashName.arg("-dash.flac");
        QTest::newRow("a known letter first") << QStringList{"-qz", "TONE"} << dashName.arg("-qz");
        QTest::newRow("an unknown letter first")
            << QStringList{"-zq", "TONE"} << dashName.arg("-zq");
        // "--n" is the start of three long options, so none is chosen and every candidate is
        // listed.
        QTest::newRow("ambiguous")
            << QStringList{"--n", "TONE"}
            << "option '--n' is ambiguous; possibilities: --name --number --no-md5";
        QTest::newRow("value missing")
            << QStringList{"TONE", "--every"} << "option '--every' needs a value (TIME)";
        QTest::newRow("value for a switch")
            << QStringList{"--copy=yes", "TONE"} << "option '--copy' takes no value";
        QTest::newRow("value for a switch with a letter")
            << QStringList{"--quiet=yes", "TONE"} << "option '--quiet' takes no value";
        // The raw escape bytes must come back as backslash text, so the error line cannot act on
        // the terminal showing it.
        QTest::newRow("control characters")
            << QStringList{"--\x1b]0;x\x07", "TONE"} << "unknown option '--\\x1b]0;x\\x07'";
    }
    // Each row must exit with status 2, write exactly two lines to stderr, nothing to stdout and
    // no file to m_out. The working folder is m_dir, so "-dash.flac" is a real file and is refused
    // only for how it is spelled.
    void usageErrorIsOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QProcess process;
        process.setProcessEnvironment(headless());
        process.setWorkingDirectory(m_dir.path());
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded << expand(argument);
        process.start(program(), expanded);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        // Compared whole, not searched, so any extra warning or progress line fails the row.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 "tessaline-split: " + line +
                     "\nTry 'tessaline-split --help' for more information.\n");
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(fixtures::filesIn(m_out), QStringList());
    }

    // Qt calls this before each test function and each data row. Recreating m_out means every
    // piece count starts from an empty folder.
    void init()
    {
        m_out = m_dir.filePath("out");
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }

    // The window's Split Options and the command line's options are one list:
    // each choice, as the window would hand it on, is read here too.
    void everySplitOptionIsAnOption()
    {
        // For each option in the list the window also uses, this builds values that turn on that
        // one option. It checks that splitOptionArguments emits the option's --flag, then hands
        // those arguments to a dry run that must exit 0.
        for (const tessaline::SplitOption &option : tessaline::splitOptionList()) {
            tessaline::SplitOptionValues values = tessaline::defaultSplitOptionValues();
            // A companion is passed on, with its switch, when it is not at its default.
            const QHash<QString, QString> companionValues{{"pregap", "start"},
                                                          {"cue-charset", "WINDOWS-1252"}};
            // follows is a C string whose first character is non-zero only for a companion option.
            // The switch it follows is then set to "1", and the companion's own value comes from
            // companionValues by its flag. An option that has neither a companion role nor a
            // switch gets "3".
            if (*option.follows) {
                values.insert(QLatin1String(option.follows), QStringLiteral("1"));
                values.insert(QLatin1String(option.valueKey),
                              companionValues.value(QLatin1String(option.flag)));
            } else if (*option.switchKey)
                values.insert(QLatin1String(option.switchKey), QStringLiteral("1"));
            else
                values.insert(QLatin1String(option.valueKey), QStringLiteral("3"));
            const QStringList arguments = tessaline::splitOptionArguments(values);
            // contains() matches whole list entries, so the bare "--flag" has to be one argument
            // of its own.
            QVERIFY2(arguments.contains(QStringLiteral("--") + QLatin1String(option.flag)),
                     option.flag);
            QProcess process;
            process.setProcessEnvironment(headless());
            // The exit check carries the arguments and stderr into the failure message, so a
            // rejected option names itself.
            process.start(program(), QStringList{"--dry-run"} + arguments +
                                         QStringList{"--out", m_out, m_tone});
            QVERIFY(process.waitForFinished(60000));
            QVERIFY2(process.exitCode() == 0,
                     qPrintable(arguments.join(' ') + ": " + process.readAllStandardError()));
        }
    }

    // Rows for runs(). In err, "NOTHING" demands an empty stderr, while an empty string matches
    // any stderr because every string contains it. An empty out demands an empty stdout; anything
    // else must be the start of stdout.
    void runs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("workdir");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // the start of stdout
        QTest::addColumn<QString>("err"); // part of stderr
        QTest::addColumn<QStringList>("pieces");
        const QStringList none;
        // Cutting 12 s every 5 s gives pieces of 5, 5 and 2 s, numbered from 0001, so most
        // splitting rows expect these three names.
        const QStringList three{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"};
        QTest::newRow("help") << QStringList{"--help"} << ""
                              << "" << 0 << "Usage: tessaline-split [OPTION]... FILE...\n"
                              << "NOTHING" << none;
        QTest::newRow("help, short") << QStringList{"-h"} << ""
                                     << "" << 0 << "Usage: tessaline-split"
                                     << "NOTHING" << none;
        // Kept for scripts written when --help offered it.
        QTest::newRow("help-all") << QStringList{"--help-all"} << ""
                                  << "" << 0 << "Usage:"
                                  << "" << none;
        // "--he" is also the start of --help-all, yet the row expects usage text and exit 0, not
        // an ambiguity error.
        QTest::newRow("help, shortened") << QStringList{"--he"} << ""
                                         << "" << 0 << "Usage:"
                                         << "" << none;
        QTest::newRow("version") << QStringList{"--version"} << ""
                                 << "" << 0 << "tessaline-split " TESSALINE_VERSION "\n"
                                 << "NOTHING" << none;
        QTest::newRow("version, short") << QStringList{"-v"} << ""
                                        << "" << 0 << "tessaline-split " TESSALINE_VERSION "\n"
                                        << "" << none;
        // Long options as GNU getopt_long reads them.
        QTest::newRow("shortened options")
            << QStringList{"--ev", "0:05", "--o", "OUT", "--comp", "0", "TONE"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        QTest::newRow("values after =")
            << QStringList{"--every=0:05", "--out=OUT", "--compression=0", "TONE"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        // A shortened name and "=" combine: "--ou=OUT" sets the output folder.
        QTest::newRow("shortened, value after =")
            << QStringList{"--ev=0:05", "--ou=OUT", "TONE"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        // Options written after the file still apply to it.
        QTest::newRow("options after the file")
            << QStringList{"TONE", "--every", "0:05", "--out", "OUT"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        // The working folder is TMP, so the bare "-dash.flac" is found. After "--" it is a file,
        // and its pieces keep the leading dash.
        QTest::newRow("-- before a name that begins with -")
            << QStringList{"--every", "0:05", "--out", "OUT", "--", "-dash.flac"} << ""
            << "TMP" << 0 << "Done.\n"
            << "" << QStringList{"-dash-0001.flac", "-dash-0002.flac", "-dash-0003.flac"};
        // Nothing but errors: no progress, no closing "Done.".
        QTest::newRow("quiet") << QStringList{"-q", "--every", "0:05", "--out", "OUT", "TONE"} << ""
                               << "" << 0 << ""
                               << "NOTHING" << three;
        // Even with --quiet, the failure for MISSING reaches stderr and the summary reaches
        // stdout. The exit is 1, while the tone's three pieces are kept.
        QTest::newRow("quiet, a file fails")
            << QStringList{"--quiet", "--every", "0:05", "--out", "OUT", "TONE", "MISSING"} << ""
            << "" << 1 << "Not every piece was written"
            << "tessaline-split: MISSING: " << three;
        // When stderr is not a terminal, each file gets one closing line. "[1/1]" is the file's
        // place among all the files given.
        QTest::newRow("split") << QStringList{"--every", "0:05", "--out", "OUT", "TONE"} << ""
                               << "" << 0 << "Done.\n"
                               << "[1/1] tone.flac: done, 3 pieces\n"
                               << three;
        // With no options the piece length is 5:00, so the 12 s tone gives one piece, written into
        // the working folder, here OUT.
        QTest::newRow("defaults: every 5:00 into the current folder")
            << QStringList{"TONE"} << ""
            << "OUT" << 0 << "Done.\n"
            << "" << QStringList{"tone-0001.flac"};
        // The closing lines say whether each FLAC file's audio matched its MD5.
        QTest::newRow("verified") << QStringList{"--every", "0:05", "--out", "OUT", "TONE"} << ""
                                  << "" << 0
                                  << "Done.\nTONE: verified, its audio matches the MD5 in its "
                                     "header\n"
                                  << "" << three;
        // "5", "0:05" and "0:00:05" must all give the same three pieces as five-second cuts.
        QTest::newRow("plain seconds") << QStringList{"--every", "5", "--out", "OUT", "TONE"} << ""
                                       << "" << 0 << "Done.\n"
                                       << "" << three;
        QTest::newRow("hours, minutes and seconds")
            << QStringList{"--every", "0:00:05", "--out", "OUT", "TONE"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        QTest::newRow("compression level")
            << QStringList{"--every", "0:05", "--compression", "0", "--out", "OUT", "TONE"} << ""
            << "" << 0 << "Done.\n"
            << "" << three;
        // The failure goes to stderr as it happens, the summary to stdout.
        QTest::newRow("a file fails")
            << QStringList{"--every", "0:05", "--out", "OUT", "TONE", "MISSING"} << ""
            << "" << 1 << "Not every piece was written: 0 pieces failed, 1 file was skipped"
            << "[1/2] tone.flac: done, 3 pieces\ntessaline-split: MISSING: " << three;
        // A damaged file whose every piece was written is done, and its line
        // says what the closing lines say of it.
        const QString tagDamage = "its tag block is damaged: it claims 16 tags and holds 1; "
                                  "the pieces carry the one that can be read";
        // The loop runs the same input re-encoded and with --copy. Both must write all three
        // pieces, exit 1, and report the damage first as a warning and then again in the progress
        // line.
        const QStringList tagged{"tagged-0001.flac", "tagged-0002.flac", "tagged-0003.flac"};
        for (const bool copying : {false, true}) {
            const QStringList copy = copying ? QStringList{"--copy"} : QStringList();
            QTest::addRow("a damaged tag block, every piece written, %s",
                          copying ? "copy" : "re-encode")
                << copy + QStringList{"--every", "0:05", "--out", "OUT", "TAGGED"} << ""
                << "" << 1
                << "Every piece was written, but 1 file did not decode cleanly: the pieces "
                   "hold what the file decodes to.\n\nTAGGED: 3 of 3 pieces written; " +
                       tagDamage
                << "tessaline-split: TAGGED: " + tagDamage +
                       "\n[1/1] tagged.flac: done, 3 "
                       "pieces; " +
                       tagDamage + "\n"
                << tagged;
        }
        // --parts 2 on the truncated file still writes two pieces. The exit is 1 because the file
        // did not decode cleanly, though no piece failed.
        QTest::newRow("cut short, every piece there is written")
            << QStringList{"--parts", "2", "--out", "OUT", "SHORT"} << ""
            << "" << 1 << "Every piece was written, but 1 file did not decode cleanly"
            << "[1/1] short.flac: done, 2 pieces; "
            << QStringList{"short-0001.flac", "short-0002.flac"};
        // Mistakes in the values: one line each, then the way to the help.
        const QString tryHelp = "\nTry 'tessaline-split --help' for more information.\n";
        // Usage mistakes exit 2 with an empty stdout and no pieces in m_out.
        QTest::newRow("no files") << QStringList{"--out", "OUT"} << ""
                                  << "" << 2 << ""
                                  << "tessaline-split: no files given: name the files or folders "
                                     "to split" +
                                         tryHelp
                                  << none;
        // err is a substring check, so this row does not say whether the help line follows the
        // message.
        QTest::newRow("no folder")
            << QStringList{"--out", "OUT/none", "TONE"} << ""
            << "" << 2 << ""
            << "tessaline-split: OUT/none: the output folder does not exist\n"
            << none;
        // %1 is the time as typed. The rows below use a zero time, text with no number, and 75 in
        // the seconds place.
        const QString badTime = "tessaline-split: the time \"%1\" cannot be used: give "
                                "minutes:seconds (5:00), hours:minutes:seconds (1:30:00) or "
                                "seconds (90), above zero" +
                                tryHelp;
        QTest::newRow("zero time") << QStringList{"--every", "0:00", "--out", "OUT", "TONE"} << ""
                                   << "" << 2 << "" << badTime.arg("0:00") << none;
        QTest::newRow("unreadable time")
            << QStringList{"--every", "abc", "--out", "OUT", "TONE"} << ""
            << "" << 2 << "" << badTime.arg("abc") << none;
        QTest::newRow("seconds past 59")
            << QStringList{"--every", "1:75", "--out", "OUT", "TONE"} << ""
            << "" << 2 << "" << badTime.arg("1:75") << none;
        QTest::newRow("compression out of range")
            << QStringList{"--every", "0:05", "--compression", "9", "--out", "OUT", "TONE"} << ""
            << "" << 2 << ""
            << "tessaline-split: the compression level \"9\" cannot be used: give a number "
               "from 0 to 8" +
                   tryHelp
            << none;
        // Two rows run the same command because err is one substring: this row checks the message,
        // the next checks that the help line comes with it.
        QTest::newRow("no jobs") << QStringList{"--jobs", "0", "--out", "OUT", "TONE"} << ""
                                 << "" << 2 << ""
                                 << "tessaline-split: the number \"0\" of --jobs cannot be used"
                                 << none;
        QTest::newRow("no jobs, the way to the help")
            << QStringList{"--jobs", "0", "--out", "OUT", "TONE"} << ""
            << "" << 2 << "" << tryHelp << none;
        // "-" is no file, and the audio cannot come through a pipe.
        QTest::newRow("standard input")
            << QStringList{"--out", "OUT", "-"} << ""
            << "" << 2 << ""
            << "tessaline-split: reading standard input is not supported" + tryHelp << none;
        // A lone "-" after "--" is refused too, so it cannot reach the program as a file name that
        // way.
        QTest::newRow("standard input after --")
            << QStringList{"--out", "OUT", "TONE", "--", "-"} << ""
            << "" << 2 << ""
            << "tessaline-split: reading standard input is not supported" + tryHelp << none;
        // FLAC files need no ffmpeg; other audio does, and says so before any piece.
        QTest::newRow("no tool, FLAC only")
            << QStringList{"--every", "0:05", "--out", "OUT", "TONE"}
            << "TESSALINE_FFMPEG=TMP/no-ffmpeg"
            << "" << 0 << "Done.\n"
            << "" << three;
        // TESSALINE_FFMPEG points at a file that does not exist. Because WAVE needs ffmpeg, the
        // run stops with exit 2 before TONE is cut, and the hint includes an install command.
        QTest::newRow("no tool, other audio")
            << QStringList{"--out", "OUT", "TONE", "WAVE"} << "TESSALINE_FFMPEG=TMP/no-ffmpeg"
            << "" << 2 << ""
            << "apt-get install ffmpeg" << none;
        // PATH holds only the empty folder from initTestCase, and headless dropped
        // TESSALINE_FFMPEG, so there is no ffmpeg to find.
        QTest::newRow("no ffmpeg on PATH, other audio")
            << QStringList{"--out", "OUT", "TONE", "WAVE"} << "PATH=TMP/empty-path"
            << "" << 2 << ""
            << "tessaline-split: The ffmpeg program was not found on the PATH. It cuts the "
               "audio that is not FLAC (FLAC files need none)"
            << none;
        // Repeated here so the per-line prefix check in runs() also covers a usage error.
        QTest::newRow("unknown option") << QStringList{"--bogus", "TONE"} << ""
                                        << "" << 2 << ""
                                        << "tessaline-split: unknown option '--bogus'\n"
                                        << none;
    }

    // Runs one row: fills in the placeholders, starts the program and waits up to 60 s. Then it
    // checks the exit, both outputs and the pieces in m_out.
    void runs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, env);
        QFETCH(QString, workdir);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, pieces);
        QProcess process;
        process.setProcessEnvironment(headless(expand(env)));
        if (!workdir.isEmpty())
            process.setWorkingDirectory(expand(workdir));
        // With stdin on the null device, a run that tried to read standard input would meet end of
        // file at once instead of hanging.
        process.setStandardInputFile(QProcess::nullDevice());
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded << expand(argument);
        process.start(program(), expanded);
        QVERIFY(process.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        // A normal exit rules out a crash or a death by signal, which would still leave some
        // exitCode.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == code, qPrintable(stdErr));
        // Placeholders in the expected text are filled in as well, so "TONE: verified" matches the
        // real path.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(expand(out)),
                 qPrintable(stdOut));
        if (err == "NOTHING")
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        else
            QVERIFY2(stdErr.contains(expand(err)), qPrintable(stdErr));
        // A mistake in the arguments is one plain line, not the window's report.
        QVERIFY2(!stdErr.contains("Application Error"), qPrintable(stdErr));
        // Every message names the program; progress lines name the file.
        for (const QString &line : stdErr.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith("tessaline-split: ") || line.startsWith("[") ||
                         line == "Try 'tessaline-split --help' for more information.",
                     qPrintable(line));
        // The names from filesIn must equal pieces exactly, so a stray partial file or a missing
        // piece fails the row.
        QCOMPARE(fixtures::filesIn(m_out), pieces);
    }

    // stdout on a full device: the failure is said once, with the system's
    // reason, and the exit status is 1; what was cut stays written.
    void writeErrors_data()
    {
        // Each row sends stdout to /dev/full. pieces lists what must still be in m_out afterwards.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("pieces");
        const QStringList none;
        QTest::newRow("help") << QStringList{"--help"} << none;
        QTest::newRow("version") << QStringList{"--version"} << none;
        // A dry run every 0:01 on the 12 s tone plans twelve pieces, so there is plenty of text to
        // fail on.
        QTest::newRow("dry run") << QStringList{"--dry-run", "--every", "0:01", "TONE"} << none;
        // Twelve JSON lines, each written on its own.
        QTest::newRow("dry run, JSON")
            << QStringList{"--dry-run", "--json", "--every", "0:01", "TONE"} << none;
        QTest::newRow("split") << QStringList{"--every", "0:05", "--out", "OUT", "TONE"}
                               << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"};
        QTest::newRow("split, JSON")
            << QStringList{"--json", "--every", "0:05", "--out", "OUT", "TONE"}
            << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"};
    }
    // Runs each row with stdout on /dev/full. Exit status 1 and exactly one "write error" line are
    // required, and the pieces already cut must stay.
    void writeErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, pieces);
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded << expand(argument);
        QProcess process;
        process.setProcessEnvironment(headless());
        // On Linux /dev/full opens, but every write fails with "No space left on device", the
        // system text the message must carry.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(program(), expanded);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 1, qPrintable(err));
        // Counted, not just found: one message for each failed write would give more than one.
        QCOMPARE(err.count("write error"), 1);
        QVERIFY2(err.contains("tessaline-split: write error: No space left on device\n"),
                 qPrintable(err));
        // Failing to print does not undo files already written: the split rows still find their
        // three pieces.
        QCOMPARE(fixtures::filesIn(m_out), pieces);
    }

    // Qt's own warnings (a device that cannot seek, here a pipe named as
    // /dev/stdin) carry the program's name like every other line.
    void qtMessagesNameTheProgram()
    {
        // The tone is piped in and named as /dev/stdin, a path that opens but cannot seek.
        // Whatever Qt or the program prints then, each line must carry the prefix.
        QProcess process;
        // The missing ffmpeg path keeps any ffmpeg on the machine out of this run.
        process.setProcessEnvironment(headless("TESSALINE_FFMPEG=" + m_dir.filePath("no-ffmpeg")));
        process.start(program(), {"--dry-run", "/dev/stdin"});
        QVERIFY(process.waitForStarted());
        process.write(fixtures::readAll(m_tone));
        // Closing the write channel gives the program end of file after the whole tone.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Success and failure are both allowed; a non-zero exit only has to come with some text.
        QVERIFY2(!err.isEmpty() || process.exitCode() == 0, "a failure without a word");
        for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith("tessaline-split: ") ||
                         line == "Try 'tessaline-split --help' for more information.",
                     qPrintable(err));
    }

    // The command line hands the tool what the window's run does.
    void toolGetsTheRunsArguments()
    {
        // The fake tool records each command line it gets in this log, so the program's arguments
        // can be compared.
        const QString log = m_dir.filePath("cli.log");
        QFile::remove(log);
        const QString tool = fixtures::writeFakeTool(m_dir.path(), log, fixtures::passToFfmpeg());
        QProcess process;
        process.setProcessEnvironment(headless("TESSALINE_FFMPEG=" + tool));
        process.setWorkingDirectory(m_dir.path());
        // Relative names: the working folder is m_dir, so "out" is m_out and "tone.wav" is m_wav.
        // 10:00 is longer than the 12 s tone, so one call is expected.
        process.start(program(), {"--every", "10:00", "--out", "out", "tone.wav"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // One call: start 00:00:00, length 00:10:00, 16-bit PCM audio, no video. The output goes
        // to the path fixtures::partialName builds, while the folder ends holding only the final
        // name.
        QCOMPARE(fixtures::loggedCalls(log),
                 (QList<QStringList>{{"-y", "-i", m_wav, "-t", "00:10:00", "-ss", "00:00:00",
                                      "-c:a", "pcm_s16le", "-vn",
                                      fixtures::partialName(m_out + '/', "tone-0001.wav")}}));
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"tone-0001.wav"});
    }

    // A folder argument adds its FLAC files as "Add All FLAC File(s) In Folder"
    // does: its own files first, sub-folders breadth first, "~" names and other
    // kinds of file left out; a file argument after it is taken as given.
    void folderArgumentsAddTheirFlacFiles()
    {
        // The album folder is rebuilt from scratch on every run.
        const QString album = m_dir.filePath("album");
        QDir(album).removeRecursively();
        // Disc 10 holds a deeper folder, so breadth-first order shows: the files directly in Disc
        // 2 and Disc 10 must both come before e.
        QVERIFY(QDir().mkpath(album + "/Disc 10/deep"));
        QVERIFY(QDir().mkpath(album + "/Disc 2"));
        // b.FLAC checks that the extension is matched in either case. ~lock.flac checks that "~"
        // names are dropped, and notes.txt below is a file of another kind.
        const QStringList copies{"b.FLAC",         "a.flac",        "~lock.flac",
                                 "Disc 10/c.flac", "Disc 2/d.flac", "Disc 10/deep/e.flac"};
        for (const QString &name : copies)
            QVERIFY(QFile::copy(m_tone, album + '/' + name));
        QFile text(album + "/notes.txt");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();

        QProcess process;
        process.setProcessEnvironment(headless());
        // The folder comes before m_tone, so the tone must be split last.
        process.start(program(), {"--every", "10:00", "--out", m_out, album, m_tone});
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        // Without a terminal each file's end is one line, in the order split.
        QStringList files;
        // Takes the name from each closing line. "[3/6] d.flac: done, 1 piece" gives "d.flac" once
        // everything up to "] " and the suffix are cut away.
        for (const QString &line : err.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith('[') && line.endsWith(": done, 1 piece"))
                files << line.section("] ", 1).chopped(QString(": done, 1 piece").size());
        }
        QVERIFY2(err.contains("1 file was left out because the name begins with \"~\""),
                 qPrintable(err));
        // The folder's own files come first, then Disc 2 before Disc 10, so numbers in names are
        // ordered by value. Disc 10/deep comes last among the folder's files, then the file
        // argument.
        QCOMPARE(files,
                 (QStringList{"a.flac", "b.FLAC", "d.flac", "c.flac", "e.flac", "tone.flac"}));
        // Each piece keeps its input's extension as written, so b.FLAC gives b-0001.FLAC.
        QCOMPARE(fixtures::filesIn(m_out),
                 (QStringList{"a-0001.flac", "b-0001.FLAC", "c-0001.flac", "d-0001.flac",
                              "e-0001.flac", "tone-0001.flac"}));
    }

    // On a terminal the progress is one line redrawn in place; elsewhere (a
    // pipe, a terminal that takes no commands) it is plain lines without any
    // escape sequence. `script` gives the program a terminal.
    void progressFollowsTheKindOfOutput_data()
    {
        // terminal says whether the program runs under script, and term is the TERM it sees. A
        // dumb terminal is still a terminal but must get plain lines.
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("term");
        QTest::newRow("terminal") << true << "xterm";
        QTest::newRow("pipe") << false << "xterm";
        QTest::newRow("dumb terminal") << true << "dumb";
    }

    void progressFollowsTheKindOfOutput()
    {
        QFETCH(bool, terminal);
        QFETCH(QString, term);
        // Only the terminal rows need script; the pipe row runs without it.
        const QString script = QStandardPaths::findExecutable("script");
        if (terminal && script.isEmpty())
            QSKIP("util-linux script is not installed");
        const QStringList arguments{"--every", "0:05", "--out", m_out, m_tone};
        QProcess process;
        process.setProcessEnvironment(headless("TERM=" + term));
        if (terminal) {
            // The command is read by script's shell, so each argument is wrapped in single quotes
            // to keep a path with spaces as one word.
            QString command = program();
            for (const QString &argument : arguments)
                command += " '" + argument + "'";
            // The terminal carries stdout and stderr alike.
            process.start(script, {"-qec", command, "/dev/null"});
        } else {
            // Without script, stdout and stderr are separate pipes, so the plain progress line is
            // checked on stderr alone.
            process.start(program(), arguments);
        }
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // On a terminal that takes commands, the output must hold the redrawn 0% line with an
        // empty bar, a closing "Done." redrawn the same way, and a line for each of the three
        // pieces.
        if (terminal && term != "dumb") {
            QVERIFY2(out.contains("\r\033[K[........................]   0% Processing: tone.flac"),
                     qPrintable(out));
            QVERIFY(out.contains("\r\033[KDone."));
            // The line names the piece being made, so that it moves between pieces.
            for (const char *piece : {"1 of 3", "2 of 3", "3 of 3"})
                QVERIFY2(out.contains(QString("% Processing: tone.flac (piece ") + piece),
                         qPrintable(out));
        } else if (terminal) {
            // The dumb terminal gets the plain lines a pipe would, all on the one terminal stream.
            // The terminal adds "\r" before each line break, which is removed before comparing.
            QCOMPARE(QString(out).remove(u'\r'), "[1/1] tone.flac: done, 3 pieces\nDone.\n" +
                                                     m_tone +
                                                     ": verified, its audio matches the MD5 in its "
                                                     "header\n");
        } else {
            // With a pipe, stdout holds only the closing text and stderr the one line per file.
            QVERIFY2(out.startsWith("Done.\n"), qPrintable(out));
            QCOMPARE(err, QString("[1/1] tone.flac: done, 3 pieces\n"));
        }
    }

    // "piece N of M" on the terminal's line never has N past M, also where the
    // header claims another length than the frames hold and the count comes
    // from it. `script` gives the program a terminal.
    void pieceNeverPastItsCount_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<quint64>("claimed"); // the header's samples; 0: as made
        QTest::addColumn<int>("pieces");
        for (const bool copy : {false, true}) {
            const QStringList way = copy ? QStringList{"--copy"} : QStringList{};
            const QStringList mode = way + QStringList{"--every", "0:05"};
            const char *name = copy ? "copy" : "re-encode";
            QTest::addRow("header right, %s", name) << mode << quint64(0) << 3;
            // The row names call 6 * 44100 samples half of the tone and 24 * 44100 twice it. The
            // frames still hold 12 s, so cutting every 0:05 still gives three pieces.
            QTest::addRow("header claims half, %s", name) << mode << quint64(6 * 44100) << 3;
            QTest::addRow("header claims twice, %s", name) << mode << quint64(24 * 44100) << 3;
            // With half the length claimed, --parts 4 must still end with four pieces and no
            // number past 4.
            QTest::addRow("header claims half, 4 parts, %s", name)
                << way + QStringList{"--parts", "4"} << quint64(6 * 44100) << 4;
        }
    }
    // Runs on a copy of the tone whose header total may be rewritten. It then reads every "(piece
    // N" or "(piece N of M" that reached the terminal.
    void pieceNeverPastItsCount()
    {
        QFETCH(QStringList, options);
        QFETCH(quint64, claimed);
        QFETCH(int, pieces);
        const QString script = QStandardPaths::findExecutable("script");
        if (script.isEmpty())
            QSKIP("util-linux script is not installed");
        const QString input = m_dir.filePath("claims.flac");
        QFile::remove(input);
        QVERIFY(QFile::copy(m_tone, input));
        // claimed 0 leaves the header as it was made.
        if (claimed > 0)
            QVERIFY(fixtures::setHeaderTotal(input, claimed));
        QString command = program();
        for (const QString &argument : options + QStringList{"--out", m_out, input})
            command += " '" + argument + "'";
        QProcess process;
        process.setProcessEnvironment(headless("TERM=xterm"));
        process.start(script, {"-qec", command, "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(fixtures::filesIn(m_out).size(), pieces);
        // Group 1 is N; group 3, M, is present only when " of M" follows.
        static const QRegularExpression told("\\(piece (\\d+)( of (\\d+))?");
        // last keeps the highest N seen. For "piece 2 of 3", "piece 1 of 3" and "piece 3 of 3" it
        // ends at 3.
        qint64 last = 0;
        for (auto match = told.globalMatch(out); match.hasNext();) {
            const QRegularExpressionMatch piece = match.next();
            const qint64 number = piece.captured(1).toLongLong();
            // Encoders on several cores start pieces out of order.
            last = qMax(last, number);
            if (piece.hasCaptured(3))
                QVERIFY2(number <= piece.captured(3).toLongLong(), qPrintable(out));
        }
        // Equal, not at most: a line that never reached the last piece fails too.
        QCOMPARE(last, qint64(pieces));
    }

    // In a log, a file of 10 minutes or more also gets a line at every tenth
    // of it, in order, and its closing line; a lossless copy too, whose news
    // come in larger steps.
    void progressOfALongFileInALog_data()
    {
        // Both ways of cutting must give the same lines.
        QTest::addColumn<QStringList>("options");
        QTest::newRow("encoded") << QStringList{};
        QTest::newRow("lossless copy") << QStringList{"--copy"};
    }
    void progressOfALongFileInALog()
    {
        // 630 s, ten and a half minutes, made once and reused by the second row.
        const QString book = m_dir.filePath("book.flac");
        if (!QFile::exists(book))
            QVERIFY(fixtures::makeTone(book, 630));
        QProcess process;
        process.setProcessEnvironment(headless());
        QFETCH(QStringList, options);
        // Cutting 630 s every 1:00 gives ten full pieces and a last one of 30 s, eleven in all.
        process.start(program(), options + QStringList{"--every", "1:00", "--out", m_out, book});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QStringList lines = QString::fromUtf8(process.readAllStandardError()).split('\n');
        // stderr ends in a line break, so the split leaves an empty last entry; the closing line
        // comes before it.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QString("[1/1] book.flac: done, 11 pieces"));
        QStringList tenths;
        // Nine lines, from 10 % to 90 %. Because the whole list is compared, no other line may
        // appear, no 100 % line either, and each tenth shows once, in order.
        for (int percent = 10; percent < 100; percent += 10)
            tenths << QString("[1/1] book.flac: %1%").arg(percent);
        QCOMPARE(lines, tenths);
    }

    // The redrawn line never wraps, or the terminal would fill with stale
    // lines: wide letters take two columns, and a line break in a name is
    // shown as "?".
    void progressLineFitsTheTerminal()
    {
        const QString script = QStandardPaths::findExecutable("script");
        if (script.isEmpty())
            QSKIP("util-linux script is not installed");
        // Fifteen wide letters take 30 columns with the extension still to come, more than fits
        // beside the bar, so the name must be shortened.
        const QString wide = m_dir.filePath("音楽の長い名前のファイル名です.flac");
        // A real line break in a file name, which the line must show as "?".
        const QString broken = m_dir.filePath("a\nb.flac");
        QFile::remove(wide);
        QFile::remove(broken);
        QVERIFY(QFile::copy(m_tone, wide));
        QVERIFY(QFile::copy(m_tone, broken));
        QProcess process;
        process.setProcessEnvironment(headless());
        // stty sets 60 columns before the program starts. The shell expands 音楽*.flac and a?b.flac
        // to the two copies, its "?" matching the line break.
        process.setWorkingDirectory(m_dir.path());
        // 60 columns: the line may fill 59 of them.
        process.start(script, {"-qec",
                               "stty cols 60 rows 10; '" + program() +
                                   "' --every 0:05 --out out 音楽*.flac a?b.flac",
                               "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Split at each carriage return, so each redraw becomes one entry.
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\r');
        // At 0 %, the bar's 26 columns, the 5 of "   0%" and the 13 of " Processing: " make 44.
        // Seven wide letters add 14, for 58 in all; an eighth would reach 60.
        QVERIFY2(lines.contains("\033[K[........................]   0% Processing: 音楽の長い名前"),
                 qPrintable(lines.join('|')));
        // The name with a line break shows "?" in its place, so the line stays on one row.
        QVERIFY2(lines.contains("\033[K[############............]  50% Processing: a?b.flac"),
                 qPrintable(lines.join('|')));
        // Every redrawn line fits in 59 columns, a wide letter taking two.
        for (const QString &line : lines) {
            // Only the redrawn bar lines are measured.
            if (!line.startsWith("\033[K["))
                continue;
            int columns = 0;
            const QString shown = QString(line).remove("\033[K");
            // Counts each UTF-16 unit at or above 0x1100 as two columns and any other as one.
            for (const QChar c : shown)
                columns += c.unicode() >= 0x1100 ? 2 : 1;
            QVERIFY2(columns <= 59, qPrintable(line));
        }
        // Two 12 s inputs cut at 0:05 give three pieces each.
        QCOMPARE(fixtures::filesIn(m_out).size(), 6);
    }

    // A signal stops the tool, removes the half-written piece and ends with 130.
    void signalStopsTheRun_data()
    {
        // Each of the four signals must end the run the same way.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGPIPE") << int(SIGPIPE);
    }

    void signalStopsTheRun()
    {
        QFETCH(int, signal);
        const QString log = m_dir.filePath("signal.log");
        QFile::remove(log);
        const QString pidFile = m_dir.filePath("tool.pid");
        QFile::remove(pidFile);
        // The fake tool writes something to its output, records its process id and then becomes
        // sleep. The recorded id stays the tool's, and the tool never finishes on its own.
        const QString tool = fixtures::writeFakeTool(
            m_dir.path(), log, "echo half > \"$out\"; echo $$ > '" + pidFile + "'; exec sleep 60");
        QProcess process;
        process.setProcessEnvironment(headless("TESSALINE_FFMPEG=" + tool));
        // m_wav is not FLAC, so the cut must go through the fake tool.
        process.start(program(), {"--every", "0:05", "--out", m_out, m_wav});
        // Waits until the id is written; a file that exists but is still empty holds no number.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0, 30000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read before the signal so the tool can be looked for after the program ends.
        const qint64 toolPid = file.readAll().trimmed().toLongLong();
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Every signal gives code 130 with a normal exit, so the program ends itself rather than
        // being killed.
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        // The tool's half-written output must be gone from m_out.
        QVERIFY(fixtures::filesIn(m_out).isEmpty());
        // Only one call: after the stop, no further piece is started.
        QCOMPARE(fixtures::loggedCalls(log).size(), 1);
        // The tool is gone too, not left writing on its own.
        QVERIFY(::kill(pid_t(toolPid), 0) != 0);
    }

    // Names reach the terminal in the summary, the closing checks and the
    // progress lines: none of their control characters may act on it.
    void namesCannotDriveTheTerminal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown"); // the name as stdout must show it

        QTest::newRow("title and clear screen, verified")
            << "x\x1b]0;HACKED\x07\x1b[2J.flac" << true << 0
            << "x\\x1b]0;HACKED\\x07\\x1b[2J.flac: verified";
        QTest::newRow("title and clear screen, in the summary")
            << "y\x1b]0;HACKED\x07\x1b[2J.flac" << false << 1
            << "y\\x1b]0;HACKED\\x07\\x1b[2J.flac: ";
        QTest::newRow("line break and carriage return stay in the line")
            << QStringLiteral("a\nDone.\r\u009b2J.flac") << false << 1
            << "a\\x0aDone.\\x0d\\x9b2J.flac: ";
    }
    // Runs the tone, or a missing file, under a name full of control characters. stdout must show
    // the name with each control written as text, and neither output may carry a raw one.
    void namesCannotDriveTheTerminal()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(int, code);
        QFETCH(QString, shown);
        const QString input = m_dir.filePath(name);
        QFile::remove(input);
        if (exists)
            QVERIFY(QFile::copy(m_tone, input));
        QProcess process;
        process.setProcessEnvironment(headless());
        process.start(program(), {"--every", "0:05", "--out", m_out, input});
        QVERIFY(process.waitForFinished(60000));
        // Removed at once so later tests do not meet the odd name in m_dir.
        QFile::remove(input);
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitCode(), code);
        // The escaped name must follow the real folder path, so it is shown rather than dropped.
        QVERIFY2(QString::fromUtf8(out).contains(m_dir.path() + '/' + shown), out.constData());
        for (const QByteArray &text : {out, err}) {
            // Only line breaks and bytes from 0x20 up pass. The cast keeps UTF-8 bytes at 0x80 and
            // above from reading as negative.
            for (const char c : text)
                QVERIFY2(c == '\n' || static_cast<unsigned char>(c) >= 0x20, text.constData());
            QVERIFY2(!text.contains("\xc2\x9b"), text.constData());
        }
        // Each failure is one line, so a name cannot print a line of its own.
        if (!exists)
            QVERIFY2(!out.contains("\nDone."), out.constData());
    }

    // "Done." that never reached its reader is not a success.
    void closingTextThatCannotBeWrittenFails()
    {
        // A whole split with stdout on /dev/full: the three pieces are written, yet the run must
        // exit 1.
        QProcess process;
        process.setProcessEnvironment(headless());
        process.setStandardOutputFile("/dev/full");
        process.start(program(), {"--every", "0:05", "--out", m_out, m_tone});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(fixtures::filesIn(m_out).size(), 3);
    }

    // A folder argument says what it left out, as the window's add command does.
    void folderArgumentSaysWhatWasLeftOut()
    {
        // A space in the folder name, a folder with "?" in its name, a "~" file and a name that is
        // not UTF-8 together call up each kind of note.
        const QString album = m_dir.filePath("odd album");
        QDir(album).removeRecursively();
        QVERIFY(QDir().mkpath(album + "/Are You Experienced?"));
        QVERIFY(QFile::copy(m_tone, album + "/Are You Experienced?/a.flac"));
        QVERIFY(QFile::copy(m_tone, album + "/~lock.flac"));
        // 0xff never occurs in valid UTF-8, so this name cannot be read as text, and the escape
        // bytes would act on a terminal if shown raw.
        const QByteArray bad = QFile::encodeName(album) + "/b\xff\x1b[2J.flac";
        // Copied under a plain name first, then renamed with ::rename on raw bytes, so the invalid
        // byte reaches the file system as it is.
        QVERIFY(QFile::copy(m_tone, QFile::decodeName(QFile::encodeName(album) + "/tmp.flac")));
        QCOMPARE(::rename(QFile::encodeName(album + "/tmp.flac").constData(), bad.constData()), 0);
        QProcess process;
        process.setProcessEnvironment(headless());
        process.start(program(), {"--every", "10:00", "--out", m_out, album});
        QVERIFY(process.waitForFinished(60000));
        // Removed right after the run with rm, given the folder's own name, which deletes whatever
        // lies inside.
        QCOMPARE(QProcess::execute("rm", {"-rf", album}), 0);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // The file left out is a file not split: a script sees it in the status.
        QVERIFY2(process.exitCode() == 1, qPrintable(err));
        // The summary's first line counts only the file left out for its name; the "~" file is not
        // counted there.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0),
                 QString("Not every file was split: 1 FLAC file was left out of the folders "
                         "because its name is not valid UTF-8."));
        // stderr lists the left-out file with its bytes written as \x text, then a blank line and
        // the "~" note.
        QVERIFY2(err.contains("1 file and 0 folders were left out: their names are not valid "
                              "UTF-8, so they cannot be shown or passed on as text. Rename them "
                              "to add them.\n" +
                              album +
                              "/b\\xff\\x1b[2J.flac\n\n1 file was left out because the "
                              "name begins with \"~\""),
                 qPrintable(err));
        // Only the file under "Are You Experienced?" is split: a "?" in a folder name is no reason
        // to leave it out.
        QCOMPARE(fixtures::filesIn(m_out), QStringList{"a-0001.flac"});
    }

    // A signal in the middle of a FLAC cut: the program ends with 130, the
    // pieces already complete stay whole, nothing partial is left behind.
    // With --json the summary still comes, saying "stopped".
    void signalStopsACut_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("text") << QStringList();
        QTest::newRow("--json") << QStringList{"--json"};
    }
    void signalStopsACut()
    {
        QFETCH(QStringList, options);
        const QString noise = m_dir.filePath("noise.flac");
        // 1200 s of pink noise at compression level 0, made once with ffmpeg and reused by the
        // second row.
        if (!QFile::exists(noise))
            QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=1200:c=pink:a=0.3", "-ac",
                                      "2", "-compression_level", "0", noise}));
        QProcess process;
        process.setProcessEnvironment(headless());
        // Cutting every 0:10 on 1200 s plans 120 pieces.
        process.start(program(), options + QStringList{"--every", "0:10", "--compression", "8",
                                                       "--out", m_out, noise});
        // The signal waits until three files exist, so some finished pieces are there to check.
        QTRY_VERIFY_WITH_TIMEOUT(fixtures::filesIn(m_out).size() >= 3, 30000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        const QStringList left = fixtures::filesIn(m_out);
        // Fewer than 120 files shows the signal came before the end.
        QVERIFY2(left.size() < 120, "the run ended before the signal");
        // With --json the summary is the last line of stdout.
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        if (!options.isEmpty()) {
            const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
            QCOMPARE(summary.value("outcome").toString(), QString("stopped"));
            const QJsonArray files = summary.value("files").toArray();
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.at(0).toObject().value("outcome").toString(), QString("stopped"));
        }
        // Each file left must be a whole piece: no name may begin with ".", and flac -t, testing
        // silently, must decode it without error.
        for (const QString &name : left) {
            QVERIFY2(!name.startsWith('.'), qPrintable(name));
            QVERIFY2(fixtures::runTool(QStandardPaths::findExecutable("flac"),
                                       {"-t", "-s", m_out + '/' + name}),
                     qPrintable(name));
        }
    }
};

// Builds main on QCoreApplication rather than a GUI application, in keeping with runs that have no
// display.
QTEST_GUILESS_MAIN(TestSplitCli)
#include "test_split_cli.moc"
