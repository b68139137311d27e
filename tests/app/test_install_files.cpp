// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages and the bash completion that the package installs: they
// render without a warning and keep up with the options the program takes.

#include "core/timing/split_timing.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString source(const QString &relative)
{
    return QStringLiteral(TESSALINE_SOURCE_DIR "/") + relative;
}

// The long options `tessaline-split --help` lists.
QSet<QString> helpOptions()
{
    const Run help = run(QStringLiteral(TESSALINE_BIN_DIR "/tessaline-split"), {"--help"});
    QSet<QString> options;
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)"),
                                    QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(help.out); it.hasNext();)
        options.insert(it.next().captured(1));
    return options;
}

// `line` cut into words as bash cuts it for a completion: at spaces, and
// around the characters of its COMP_WORDBREAKS ("--every=1:" gives "--every",
// "=", "1", ":"); a line that ends in a space starts an empty word.
QStringList bashWords(const QString &line)
{
    const QString breaks = QStringLiteral("\"'><=;|&(:");
    QStringList words;
    for (const QString &token : line.split(u' ', Qt::SkipEmptyParts)) {
        QString word;
        for (const QChar c : token) {
            if (!word.isEmpty() && breaks.contains(c) != breaks.contains(word.back())) {
                words << word;
                word.clear();
            }
            word += c;
        }
        words << word;
    }
    if (line.isEmpty() || line.endsWith(u' '))
        words << QString();
    return words;
}

// The completions bash offers for `tessaline-split <line>` with the cursor
// at the end, through the completion file as bash-completion loads it.
QStringList complete(const QString &line, const QString &folder)
{
    const QStringList words = QStringList{QStringLiteral("tessaline-split")} + bashWords(line);
    QString array;
    for (const QString &word : words)
        array += QStringLiteral(" '") + word + u'\'';
    const QString script =
        QStringLiteral("source /usr/share/bash-completion/bash_completion\n"
                       "source '%1'\n"
                       "cd '%2'\n"
                       "COMP_WORDS=(%3); COMP_CWORD=%4; COMP_LINE='%5'; COMP_POINT=${#COMP_LINE}\n"
                       "_tessaline_split tessaline-split\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(source("data/completion/tessaline-split"), folder, array)
            .arg(words.size() - 1)
            .arg(QStringLiteral("tessaline-split ") + line);
    const Run result = run(QStringLiteral("bash"), {"-c", script});
    QStringList offered = result.out.split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

} // namespace

class TestInstallFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manualPageRendersCleanly_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("tessaline-split") << "data/man/tessaline-split.1";
        QTest::newRow("tessaline") << "data/man/tessaline.1";
    }
    void manualPageRendersCleanly()
    {
        QFETCH(QString, page);
        const Run groff =
            run(QStringLiteral("groff"), {"-ww", "-z", "-man", "-Tutf8", source(page)});
        QCOMPARE(groff.code, 0);
        QCOMPARE(groff.err, QString());
    }

    // An option the program takes and its manual page or its completion
    // does not know is an option nobody finds.
    void everyOptionIsDocumentedAndCompleted()
    {
        const QSet<QString> options = helpOptions();
        QVERIFY(options.contains("--every"));
        const Run page = run(QStringLiteral("groff"),
                             {"-man", "-Tascii", "-P-cbou", source("data/man/tessaline-split.1")});
        QCOMPARE(page.code, 0);
        QFile completion(source("data/completion/tessaline-split"));
        QVERIFY(completion.open(QIODevice::ReadOnly));
        const QString completionText = QString::fromUtf8(completion.readAll());
        for (const QString &option : options) {
            QVERIFY2(page.out.contains(option), qPrintable(option + " is not in the manual"));
            QVERIFY2(completionText.contains(option),
                     qPrintable(option + " is not in the completion"));
        }
    }

    // What bash puts in the place of the word being completed: after a
    // colon, only what follows it (bash cuts the word there).
    void completion_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("option") << "--ev" << QStringList{"--every="};
        QTest::newRow("switch") << "--qu" << QStringList{"--quiet"};
        QTest::newRow("level") << "--compression 8" << QStringList{"8"};
        QTest::newRow("level after =") << "--compression=8" << QStringList{"8"};
        QTest::newRow("interval") << "--every 2" << QStringList{"20:00", "25:00", "2:00", "2:30"};
        QTest::newRow("interval after its colon") << "--every 1:" << QStringList{"00", "30"};
        QTest::newRow("interval after =") << "--every=1:" << QStringList{"00", "30"};
        QTest::newRow("snap") << "--snap 0:0" << QStringList{"01", "02", "03", "05"};
        QTest::newRow("last piece") << "--min-last 0:" << QStringList{"05", "10", "30"};
        QTest::newRow("parts") << "--parts 1" << QStringList{"10", "12"};
        QTest::newRow("files and folders")
            << "--every 0:10 " << QStringList{"Album.flac", "Live/", "notes.txt"};
        QTest::newRow("output folder") << "--out " << QStringList{"Live/"};
        QTest::newRow("output folder after =") << "--out=" << QStringList{"Live/"};
    }
    void completion()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QVERIFY2(QFile::exists("/usr/share/bash-completion/bash_completion"),
                 "bash-completion is not installed (scripts/setup.sh installs it)");
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("Live"));
        for (const char *name : {"Album.flac", "notes.txt"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList offered = complete(line, folder.path());
        // bash adds the slash to folders itself (compopt -o filenames).
        for (QString &entry : offered)
            if (QFileInfo(folder.filePath(entry)).isDir() && !entry.endsWith(u'/'))
                entry += u'/';
        QCOMPARE(offered, expected);
    }

    // The intervals offered are the window's menu, without its "X".
    void intervalsAreTheMenus()
    {
        QStringList menu;
        for (const QString &entry : tessaline::intervalMenuTexts())
            if (!entry.endsWith(u'X'))
                menu << entry.mid(13);
        menu.sort();
        QStringList offered = complete("--every ", QDir::tempPath());
        QCOMPARE(offered, menu);
    }
};

QTEST_GUILESS_MAIN(TestInstallFiles)
#include "test_install_files.moc"
