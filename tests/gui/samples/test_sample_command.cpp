// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_fixtures.h"
#include "core/list/file_list.h"
#include "core/samples/sample_snapshot.h"
#include "core/services/error_report.h"
#include "core/settings/interval_menu.h"
#include "core/settings/settings_store.h"
#include "gui/list/file_list_view.h"
#include "gui/samples/sample_files.h"
#include "gui/services/command_context.h"
#include "gui/window/main_window.h"
#include "sample_fakes.h"
#include "window_fakes.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Built from SnapshotKey so that expected "Snapshot" values can be made with scrambleText in the
// same way start-up stores them.
const QString Key = QString::fromLatin1(SnapshotKey);
// Passed to errorReportText to build the exact expected report, so every character of it counts,
// the trailing space included.
const QString CommandLocation = QStringLiteral("Quorvel2021/08/31.Form1.PushButton5_Click ");

// FileList rows are numbered from 1 through count(), so the loop starts at 1 and includes count().
// An empty list gives an empty QStringList.
QStringList rows(const FileList &list)
{
    QStringList out;
    for (int i = 1; i <= list.count(); ++i)
        out << list.pathAt(i);
    return out;
}

int reportsAt(const QStringList &reports, const QString &procedure, int line)
{
    const QString where = QStringLiteral("Form1.%1 at line %2\r").arg(procedure).arg(line);
    int count = 0;
    for (const QString &report : reports)
        count += report.contains(where) ? 1 : 0;
    return count;
}

} // namespace

class TestSampleCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function. The fixture objects are members shared by all tests, so
    // settings, the sample tree, the menu, the list and the fakes are all rebuilt here, and every
    // count starts again from zero.
    void init()
    {
        forgetSettings();
        QVERIFY(m_temp.isValid());
        m_samples = m_temp.path() + QStringLiteral("/Samples");
        QVERIFY(remakeTree(m_samples, {"a.flac", "b.flac"}));
        // A false result is taken as success. The snapshot of a.flac and b.flac is recorded, so
        // the command finds samples to load.
        QVERIFY(!recordSampleSnapshot(m_settings, m_samples));

        m_menu.clear();
        // Refilled with the real entries and set back to DefaultIntervalIndex, so a later index of
        // 1 shows a change the command made.
        m_menu.addItems(intervalMenuEntries());
        m_menu.setCurrentIndex(DefaultIntervalIndex);
        m_list.clear();
        m_messages = FakeMessages();
        m_browser.opened.clear();
    }

    void loadsSamplesAndSelectsShortInterval()
    {
        // The command is given only the members through bareContext. The expected menu text keeps
        // its leading space exactly.
        CommandContext context = bareContext();
        loadSampleFilesCommand(context);

        QCOMPARE(rows(m_list), (QStringList{m_samples + "/a.flac", m_samples + "/b.flac"}));
        QCOMPARE(m_menu.currentIndex(), 1);
        QCOMPARE(m_menu.currentText(), QStringLiteral(" Split Every 0:10"));
        QCOMPARE(m_messages.questions, QStringList{SampleQuestion});
        QVERIFY(m_messages.reports.isEmpty());
    }

    // One line label covers both statements: the report names line 100 and
    // the interval is still selected; the rows already added stay.
    void failureInsideLoadingStillSelectsInterval()
    {
        m_messages.failQuestionWith = QStringLiteral("The message box could not be shown.");
        CommandContext context = bareContext();
        loadSampleFilesCommand(context);

        QCOMPARE(m_messages.reports,
                 QStringList{errorReportText(QStringLiteral("The message box could not be shown."),
                                             CommandLocation, 100)});
        QCOMPARE(m_menu.currentIndex(), 1);
        QCOMPARE(m_list.count(), 2);
        QVERIFY(m_browser.opened.isEmpty());
    }

    // Without a program that shows folders (no xdg-open) the user is told
    // where the samples are; when the folder opens nothing more is said.
    void samplesFolderThatCannotBeOpenedIsNamed_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("folder opens") << true;
        QTest::newRow("no program to open it") << false;
    }

    void samplesFolderThatCannotBeOpenedIsNamed()
    {
        QFETCH(bool, opens);
        // Records the folder through FakeBrowser::open and then returns `opens`. This stands for a
        // desktop that can or cannot show a folder.
        struct Desktop : FakeBrowser
        {
            bool opens = true;
            bool openFolder(const QUrl &url) override
            {
                open(url);
                return opens;
            }
        } desktop;
        desktop.opens = opens;
        // Called directly so that this Desktop, not m_browser, receives the folder. Both rows
        // expect the open attempt to be made.
        loadSampleFiles(m_list, m_settings, m_messages, desktop, m_samples);

        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(m_samples)});
        QCOMPARE(m_list.count(), 2);
        QCOMPARE(m_messages.reports, QStringList());
        if (opens) {
            QCOMPARE(m_messages.informations, QStringList());
        } else {
            QCOMPARE(m_messages.informations.size(), 1);
            const QString message = m_messages.informations.first();
            // The message must end with CRLF followed by the folder path. QVERIFY2 prints the
            // whole message when this check fails.
            QVERIFY2(message.startsWith("The folder could not be opened.") &&
                         message.endsWith("\r\n" + m_samples),
                     qPrintable(message));
        }
    }

    void failureInIntervalSelectionIsReported()
    {
        m_menu.clear();
        m_menu.addItem(intervalMenuEntries().first());
        CommandContext context = bareContext();
        loadSampleFilesCommand(context);

        QCOMPARE(m_messages.reports.size(), 1);
        QCOMPARE(reportsAt(m_messages.reports, "PushButton5_Click", 100), 1);
        QCOMPARE(m_list.count(), 2);
    }

    // First start: the samples shipped beside the program are recorded, and
    // the button then lists them, selects 0:10 and remembers that choice.
    void firstStartThenButton_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answer yes") << true;
        QTest::newRow("answer no") << false;
    }

    void firstStartThenButton()
    {
        QFETCH(bool, answer);
        // Start-up must see no settings, so that it records the shipped samples itself.
        forgetSettings();
        Fakes fakes;
        fakes.messages.answer = answer;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        QVERIFY(fakes.messages.reports.isEmpty());

        // The snapshot text joins paths with '|'. Splitting it gives the shipped list in the order
        // the button is expected to add it.
        const QStringList shipped = sampleSnapshotText(samplesFolder()).split(u'|');
        QVERIFY(shipped.size() >= 3);
        QCOMPARE(recordedSamples(m_settings), shipped);

        window.show();
        QTest::mouseClick(window.loadSamplesButton, Qt::LeftButton);

        QCOMPARE(rows(*window.fileList()), shipped);
        QCOMPARE(window.intervalMenu->currentText(), QStringLiteral(" Split Every 0:10"));
        // The choice is expected to be stored as "1" under "Combo1", the index of the 0:10 entry.
        QCOMPARE(storedValue(QStringLiteral("Combo1")).toString(), QStringLiteral("1"));
        QCOMPARE(fakes.messages.questions, QStringList{SampleQuestion});
        // The folder is opened only when the question is answered yes.
        QCOMPARE(fakes.browser.opened,
                 answer ? QList<QUrl>{QUrl::fromLocalFile(samplesFolder())} : QList<QUrl>{});
    }

    // What a new user does: load the shipped samples and start splitting. Each
    // sample gives its 0:10 pieces, which joined are its audio sample for
    // sample, and the samples themselves are left as they were.
    void shippedSamplesSplitIntoTenSecondPieces()
    {
        // Fails instead of skipping when ffmpeg cannot be found.
        QVERIFY2(!fixtures::ffmpegPath().isEmpty(), "ffmpeg is needed");
        forgetSettings();
        Fakes fakes;
        // A no answer means no folder is opened during the run.
        fakes.messages.answer = false;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        window.show();
        QTest::mouseClick(window.loadSamplesButton, Qt::LeftButton);
        const QStringList samples = rows(*window.fileList());
        QVERIFY(samples.size() >= 3);
        // Takes a SHA-256 of every sample before the split, to prove afterwards that the inputs
        // were left unchanged.
        QMap<QString, QByteArray> before;
        for (const QString &sample : samples)
            before.insert(sample, fileHash(sample));

        QTemporaryDir out;
        QVERIFY(out.isValid());
        // The output folder is given with a trailing slash.
        window.outputFolderEdit->setText(out.path() + u'/');
        QTest::mouseClick(window.splitButton, Qt::LeftButton);
        // Splitting runs in the background, so the test waits up to 60 s for it to end.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isSplitting(), 60000);

        QCOMPARE(fakes.messages.informations, QStringList{"Done."});
        QVERIFY(fakes.messages.reports.isEmpty());
        QStringList expected;
        for (const QString &sample : samples) {
            const QString base = QFileInfo(sample).completeBaseName();
            QByteArray joined;
            // 15 to 40 seconds each: two to four pieces.
            for (int piece = 1; piece <= 4; ++piece) {
                // Piece 2 of "x" is named "x-0002.flac": four digits, base 10, zero-padded. The
                // loop stops at the first number that has no file.
                const QString name =
                    base + QStringLiteral("-%1.flac").arg(piece, 4, 10, QChar('0'));
                if (!QFile::exists(out.filePath(name)))
                    break;
                expected << name;
                joined += fixtures::pcm(out.filePath(name));
            }
            // The pieces' PCM, joined in order, must equal the sample's PCM exactly.
            QVERIFY2(joined == fixtures::pcm(sample), qPrintable(sample));
            QCOMPARE(fileHash(sample), before.value(sample));
        }
        expected.sort();
        // Both lists are sorted, so any extra or missing output file shows up as a mismatch.
        QCOMPARE(fixtures::filesIn(out.path()), expected);
        QVERIFY(expected.size() >= 2 * samples.size());
    }

    // Start-up records only while "Snapshot" reads empty.
    void startUpRecordsOnlyWhileEmpty_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("absent") << false << QString() << true;
        QTest::newRow("empty") << true << QString() << true;
        // A non-empty scrambled value that names another folder must be left exactly as it is.
        QTest::newRow("recorded before the program moved")
            << true << scrambleText(QStringLiteral("/moved/away/Samples/a.flac"), Key) << false;
    }

    void startUpRecordsOnlyWhileEmpty()
    {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        QFETCH(bool, recorded);
        forgetSettings();
        if (present)
            QVERIFY(!m_settings.save(QStringLiteral("Snapshot"), stored));

        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();

        // Reads the raw stored text. A recorded value must equal the scrambled snapshot of the
        // shipped folder.
        const QString now = storedValue(QStringLiteral("Snapshot")).toString();
        if (recorded)
            QCOMPARE(now, scrambleText(sampleSnapshotText(samplesFolder()), Key));
        else
            QCOMPARE(now, stored);
        QVERIFY(fakes.messages.reports.isEmpty());
    }

    // When the value cannot be written it stays empty: start-up tries exactly
    // twice, reports both failures and still opens the window.
    void unwritableSettingsAreTriedTwice()
    {
        forgetSettings();
        // A folder at the settings file's path makes every write fail.
        QVERIFY(QDir().mkpath(settingsFile())); // a folder where the file should be

        Fakes fakes;
        MainWindow window(fakes.services(), noAppearanceFiles());
        window.startUp();
        // Removed at once, so that later tests can write settings again.
        QDir(settingsFile()).removeRecursively();

        QCOMPARE(reportsAt(fakes.messages.reports, "Form_Load", 108), 1);
        QCOMPARE(reportsAt(fakes.messages.reports, "Form_Load", 124), 1);
        QCOMPARE(window.intervalMenu->count(), 24);
    }

private:
    // Reads the whole file into memory. A file that cannot be opened hashes to an empty array.
    static QByteArray fileHash(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Holds pointers to members only, so the context is valid only while this test object lives.
    // Fields not set here keep their defaults.
    CommandContext bareContext()
    {
        CommandContext context;
        context.settings = &m_settings;
        context.services.messages = &m_messages;
        context.services.browser = &m_browser;
        context.fileList = &m_list;
        context.intervalMenu = &m_menu;
        return context;
    }

    QTemporaryDir m_temp;
    QString m_samples;
    SettingsStore m_settings;
    FileList m_list;
    QComboBox m_menu;
    FakeMessages m_messages;
    FakeBrowser m_browser;
};

QTEST_MAIN(TestSampleCommand)
#include "test_sample_command.moc"
