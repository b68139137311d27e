// SPDX-License-Identifier: GPL-3.0-or-later
// Split > Split Options: each choice is set in the dialog, kept in the
// settings, shown again, and followed by a real cut through the window.

#include "split_window.h"

#include "charset_text.h"
#include "flac_fixtures.h"
#include "gui/window/split_options_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The STREAMINFO's largest block size: 1152 at level 0, 4096 from level 3 on.
int maxBlockSize(const QString &path)
{
    const QList<QByteArray> info = fixtures::blocksOfType(path, 0);
    // Bytes 2 and 3 of the first block are read as a big-endian number, so 0x10 0x00 gives 4096.
    // With no such block the result is 0, which matches no expected size.
    return info.isEmpty() ? 0 : (quint8(info.first().at(2)) << 8) | quint8(info.first().at(3));
}

// Tells whether the first audio frame uses variable blocking. An unreadable file counts as not
// variable.
bool firstFrameIsVariable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // Starts past the 4-byte stream marker at the first metadata block header.
    qsizetype at = 4;
    // The walk stops after the header marked last, or when fewer than 4 bytes remain, so a short
    // file ends it instead of reading past the data.
    for (bool last = false; !last && at + 4 <= data.size();) {
        // The top bit of a header's first byte marks the last metadata block.
        last = quint8(data.at(at)) & 0x80;
        // Skips the 4-byte header plus its 24-bit big-endian length. For example, header bytes
        // 0x80 0x00 0x00 0x22 at offset 4 end the walk with the offset at 42.
        at += 4 + ((quint8(data.at(at + 1)) << 16) | (quint8(data.at(at + 2)) << 8) |
                   quint8(data.at(at + 3)));
    }
    // A frame's sync code is 0xFFF8 for fixed blocking and 0xFFF9 for variable blocking. If the
    // offset lies past the end, mid returns fewer bytes and the result is false.
    return data.mid(at, 2) == QByteArray("\xff\xf9", 2);
}

SplitOptionsDialog *openOptions(MainWindow &form)
{
    form.splitOptionsAction->trigger();
    // Gives null when the action left no dialog open. Tests later wait for this lookup to fail to
    // know the dialog has closed.
    return form.findChild<SplitOptionsDialog *>();
}

// "Key=value": a switch is ticked by "1", a number or text typed.
void setField(SplitOptionsDialog &dialog, const QString &change)
{
    const QString key = change.section(u'=', 0, 0);
    // Everything after the first '=' is the value, so a value that holds '=' stays whole.
    const QString value = change.section(u'=', 1);
    // Fields are found by object name, which is also the settings key the tests read back.
    QWidget *field = dialog.findChild<QWidget *>(key);
    QVERIFY2(field, qPrintable(key));
    // Types are tried in order. Any button other than "1" is unticked. A fixed combo box picks the
    // item whose data equals the value, and findData gives -1 for no match, which leaves no item
    // chosen.
    if (auto *toggle = qobject_cast<QAbstractButton *>(field))
        toggle->setChecked(value == "1");
    else if (auto *spin = qobject_cast<QSpinBox *>(field))
        spin->setValue(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(value);
    else if (auto *choice = qobject_cast<QComboBox *>(field); choice && choice->isEditable())
        choice->setEditText(value);
    else if (choice)
        choice->setCurrentIndex(choice->findData(value));
}

QString fieldValue(SplitOptionsDialog &dialog, const QString &key)
{
    // Reads a field in the same encoding setField writes, so a change round-trips. A missing field
    // is null, every cast fails, and "<no field>" never equals an expected value.
    QWidget *field = dialog.findChild<QWidget *>(key);
    if (auto *toggle = qobject_cast<QAbstractButton *>(field))
        return toggle->isChecked() ? "1" : "0";
    if (auto *spin = qobject_cast<QSpinBox *>(field))
        return QString::number(spin->value());
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *choice = qobject_cast<QComboBox *>(field))
        return choice->isEditable() ? choice->currentText() : choice->currentData().toString();
    return "<no field>";
}

// The next field Tab goes to: the focus chain without labels and the disabled.
QWidget *nextTabStop(QWidget *from)
{
    // Walks the chain once around until it comes back to from. Widgets without Tab focus, disabled
    // ones and those hidden in from's window are skipped. Gives null if none is left.
    for (QWidget *next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            next->isVisibleTo(from->window()))
            return next;
    return nullptr;
}

} // namespace

class TestSplitOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for the whole test case. Every media file below is made with ffmpeg, so
        // nothing can run without it.
        QVERIFY2(!fixtures::ffmpegPath().isEmpty(), "ffmpeg is needed");
        QVERIFY(m_media.isValid());
        // A 12 s tone. At 5 s pieces it cuts into three: 0–5, 5–10 and 10–12 s.
        QVERIFY(fixtures::makeTone(m_media.filePath("tone.flac"), 12));
        // A tone with a pause from 5.6 to 5.8 s, for cuts that move to it.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=12", "-af",
                                  "volume=enable='between(t,5.6,5.8)':volume=0",
                                  m_media.filePath("pause.flac")}));
        // A short WAV, used where other audio than FLAC must be refused.
        QVERIFY(fixtures::makeTone(m_media.filePath("tone.wav"), 3));
        // 12 s with a cue sheet beside it in Windows-1251: track 2's pregap
        // runs from 5 s to 6 s.
        QVERIFY(QDir(m_media.path()).mkpath("album"));
        QVERIFY(fixtures::makeTone(m_media.filePath("album/album.flac"), 12));
        // CRLF lines with Cyrillic titles. INDEX times are minutes:seconds:frames, so 00:05:00 is
        // 5 s.
        const QString sheet = QStringLiteral("PERFORMER \"Оркестр\"\r\nTITLE \"Песни\"\r\n"
                                             "FILE \"album.wav\" WAVE\r\n"
                                             "  TRACK 01 AUDIO\r\n    TITLE \"Ночь\"\r\n"
                                             "    INDEX 01 00:00:00\r\n"
                                             "  TRACK 02 AUDIO\r\n    TITLE \"Звезда\"\r\n"
                                             "    INDEX 00 00:05:00\r\n"
                                             "    INDEX 01 00:06:00\r\n");
        // Written as Windows-1251 bytes, so reading the sheet as UTF-8 fails. One row of the cue
        // sheet test relies on this.
        QVERIFY(fixtures::writeAll(m_media.filePath("album/album.cue"),
                                   fixtures::encoded(sheet, "WINDOWS-1251")));
    }
    // Clears the settings before every row, so choices stored by one row never reach the next.
    void init() { forgetSettings(); }

    // Each row gives the field changes as Key=value, the piece names expected in the output
    // folder, and a check word that picks the extra assertions in choiceReachesTheCut.
    void choiceReachesTheCut_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("check");
        QTest::newRow("defaults: level 5, every 0:05")
            << "tone.flac" << QStringList()
            << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"} << "block 4096";
        QTest::newRow("level 0") << "tone.flac" << QStringList{"Compression=0"}
                                 << QStringList{"tone-0001.flac", "tone-0002.flac",
                                                "tone-0003.flac"}
                                 << "block 1152";
        // Only this row expects a variable-blocking first frame. Every other row asserts fixed
        // blocking.
        QTest::newRow("lossless copy")
            << "tone.flac" << QStringList{"LosslessCopy=1"}
            << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"} << "variable";
        // 12 s in four parts gives 3 s each. The "equal" check lets lengths differ by at most one
        // sample.
        QTest::newRow("4 equal parts")
            << "tone.flac" << QStringList{"EqualPartsOn=1", "EqualParts=4"}
            << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac", "tone-0004.flac"}
            << "equal";
        // With the snap on, the cut near 5 s is expected to land in the pause at 5.6–5.8 s, making
        // the first piece longer.
        QTest::newRow("cut at the pause")
            << "pause.flac" << QStringList{"SnapOn=1", "Snap=0:01"}
            << QStringList{"pause-0001.flac", "pause-0002.flac", "pause-0003.flac"}
            << "first longer";
        // Cutting in silence yields only two pieces, the cut falling in the one pause.
        QTest::newRow("cut in the pause")
            << "pause.flac" << QStringList{"SilenceOn=1", "Silence=0.1"}
            << QStringList{"pause-0001.flac", "pause-0002.flac"} << "first longer";
        // The 10–12 s tail is 2 s, under the 3 s minimum, so it joins the piece before. That gives
        // 0–5 and 5–12 s, and the last piece is 7 × 44100 = 308700 samples.
        QTest::newRow("short last piece joined")
            << "tone.flac" << QStringList{"MinLastOn=1", "MinLast=0:03"}
            << QStringList{"tone-0001.flac", "tone-0002.flac"} << "";
        // {name} is the stem without its extension, and the extension follows the whole pattern:
        // "{n} of {count} {name}" gives "1 of 3 tone" + ".flac".
        QTest::newRow("named pieces")
            << "tone.flac" << QStringList{"NamePatternOn=1", "NamePattern={n} of {count} {name}"}
            << QStringList{"1 of 3 tone.flac", "2 of 3 tone.flac", "3 of 3 tone.flac"} << "";
        QTest::newRow("numbered pieces")
            << "tone.flac" << QStringList{"NumberTracks=1"}
            << QStringList{"tone-0001.flac", "tone-0002.flac", "tone-0003.flac"} << "numbers";
    }
    void choiceReachesTheCut()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, pieces);
        QFETCH(QString, check);
        QTemporaryDir out;
        Window window;
        window.add(m_media.filePath(input));
        // Fixes the interval at 5 s for every row. Equal parts override it.
        window.form.intervalMenu->setCurrentIndex(0); // " Split Every 0:05"
        // Given with a trailing slash, as the chooser fills it.
        window.form.outputFolderEdit->setText(out.path() + u'/');

        SplitOptionsDialog *dialog = openOptions(window.form);
        QVERIFY(dialog && dialog->isVisible());
        for (const QString &change : fields)
            setField(*dialog, change);
        dialog->accept();
        // The dialog is gone only some time after accept, so this waits until findChild no longer
        // finds it.
        QTRY_VERIFY(!window.form.findChild<SplitOptionsDialog *>());
        // Kept in the settings, as another copy of the program reads them, and
        // shown again by the next dialog.
        for (const QString &change : fields)
            QCOMPARE(storedValue(change.section(u'=', 0, 0)).toString(), change.section(u'=', 1));
        // A fresh dialog must show the stored choices again.
        dialog = openOptions(window.form);
        QVERIFY(dialog);
        for (const QString &change : fields)
            QCOMPARE(fieldValue(*dialog, change.section(u'=', 0, 0)), change.section(u'=', 1));
        // Rejected so that nothing is stored a second time before the run.
        dialog->reject();
        QTRY_VERIFY(!window.form.findChild<SplitOptionsDialog *>());

        window.press();
        QCOMPARE(window.fakes.messages.informations, QStringList{"Done."});
        QCOMPARE(fixtures::filesIn(out.path()), pieces);
        QList<quint64> lengths;
        for (const QString &piece : pieces) {
            const fixtures::Decoded decoded = fixtures::decodeFlac(out.filePath(piece));
            // Lengths are in samples; the checks below assume 44100 per second.
            lengths << decoded.length();
        }
        const QString first = out.filePath(pieces.first());
        // "block 4096" gives mid(6) = "4096".
        if (check.startsWith("block "))
            QCOMPARE(maxBlockSize(first), check.mid(6).toInt());
        if (check == "variable")
            QVERIFY(firstFrameIsVariable(first));
        else
            QVERIFY(!firstFrameIsVariable(first));
        if (check == "equal")
            for (quint64 length : lengths)
                QVERIFY2(qAbs(qint64(length) - qint64(lengths.first())) <= 1,
                         qPrintable(QString::number(length)));
        // The bounds are 5.5 × 44100 = 242550 and 5.9 × 44100 = 260190 samples, so an unmoved cut
        // at 5 s (220500) fails.
        if (check == "first longer") // moved from 5.0 s into the pause
            QVERIFY2(lengths.first() > 5.5 * 44100 && lengths.first() < 5.9 * 44100,
                     qPrintable(QString::number(lengths.first())));
        // Checks that the short tail was joined, giving 7 s.
        if (fields.contains("MinLastOn=1"))
            QCOMPARE(lengths.last(), quint64(7 * 44100));
        const QList<QByteArray> tags = fixtures::commentFields(first);
        // Only the "numbers" row may carry track tags; in every other row both must be absent.
        QCOMPARE(tags.contains("TRACKNUMBER=1"), check == "numbers");
        QCOMPARE(tags.contains("TRACKTOTAL=3"), check == "numbers");
    }

    // Where a track's pregap goes and the sheet's character set are set
    // beside the cue sheet switch, kept when the program starts again, and
    // followed by the cut; a character set that does not read the sheet
    // leaves the file uncut.
    void cueSheetChoicesLastAndReachTheCut_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<quint64>("firstLength"); // in samples
        QTest::addColumn<QString>("says");
        const QStringList tracks{"01 - Ночь.flac", "02 - Звезда.flac"};
        QTest::newRow("pregap ends the track before")
            << QStringList{"CueTracks=1", "CuePregap=end", "CueCharset=WINDOWS-1251"} << tracks
            << quint64(6 * 44100) << "Done.";
        // "end" keeps the 5–6 s pregap in track 1, which therefore runs 6 s. "start" begins track
        // 2 at 5 s. The two rows spell the character set in different cases, so both spellings
        // must be taken.
        QTest::newRow("pregap starts its own track")
            << QStringList{"CueTracks=1", "CuePregap=start", "CueCharset=windows-1251"} << tracks
            << quint64(5 * 44100) << "Done.";
        // Read as UTF-8, the Windows-1251 sheet is refused: no pieces are made and the message
        // gives the reason.
        QTest::newRow("a character set the sheet is not in")
            << QStringList{"CueTracks=1", "CuePregap=start", "CueCharset=UTF-8"} << QStringList()
            << quint64(0) << "it is not UTF-8 text";
    }
    void cueSheetChoicesLastAndReachTheCut()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, pieces);
        QFETCH(quint64, firstLength);
        QFETCH(QString, says);
        {
            // Scoped so that this window is destroyed before the next is built. The second window
            // then knows the choices only from the settings, as after a restart.
            Window first;
            SplitOptionsDialog *dialog = openOptions(first.form);
            QVERIFY(dialog);
            // The companions are set while the sheet's tracks are not cut at, too.
            QVERIFY(!dialog->findChild<QWidget *>("CuePregap")->isEnabled());
            for (const QString &change : fields)
                setField(*dialog, change);
            // CueTracks comes first in every row, so by now the companions are on.
            QVERIFY(dialog->findChild<QWidget *>("CueCharset")->isEnabled());
            dialog->accept();
            QTRY_VERIFY(!first.form.findChild<SplitOptionsDialog *>());
        }
        for (const QString &change : fields)
            QCOMPARE(storedValue(change.section(u'=', 0, 0)).toString(), change.section(u'=', 1));

        // The program started again: the dialog shows the stored choices, and
        // a run follows them.
        QTemporaryDir out;
        Window window;
        SplitOptionsDialog *dialog = openOptions(window.form);
        QVERIFY(dialog);
        for (const QString &change : fields)
            QCOMPARE(fieldValue(*dialog, change.section(u'=', 0, 0)), change.section(u'=', 1));
        dialog->reject();
        QTRY_VERIFY(!window.form.findChild<SplitOptionsDialog *>());
        window.add(m_media.filePath("album/album.flac"));
        // Given without a trailing slash, unlike the chooser's form.
        window.form.outputFolderEdit->setText(out.path());
        window.press();
        // Exactly one message comes, whether the run succeeds or refuses the sheet.
        QCOMPARE(window.fakes.messages.informations.size(), 1);
        QVERIFY2(window.fakes.messages.informations.first().contains(says),
                 qPrintable(window.fakes.messages.informations.first()));
        QCOMPARE(fixtures::filesIn(out.path()), pieces);
        if (!pieces.isEmpty()) {
            QCOMPARE(fixtures::decodeFlac(out.filePath(pieces.first())).length(), firstLength);
            // The two tracks cover all 12 s: 529200 samples minus the first track's length.
            QCOMPARE(fixtures::decodeFlac(out.filePath(pieces.last())).length(),
                     12 * 44100 - firstLength);
        }
    }

    // The companions' fields are named for a screen reader, follow their
    // switch in the tab order, and an unknown character set is refused.
    void cueSheetCompanionsReadSensibly()
    {
        Window window;
        SplitOptionsDialog *dialog = openOptions(window.form);
        QWidget *cue = dialog->findChild<QWidget *>("CueTracks");
        QWidget *pregap = dialog->findChild<QWidget *>("CuePregap");
        QWidget *charset = dialog->findChild<QWidget *>("CueCharset");
        QVERIFY(cue && pregap && charset);
        QCOMPARE(pregap->accessibleName(), QString("A track's pregap"));
        QCOMPARE(charset->accessibleName(), QString("Read .cue files as"));
        QVERIFY(!pregap->toolTip().isEmpty());
        QVERIFY(!charset->toolTip().isEmpty());
        // By default the pregap ends the track before it, and no character set is chosen.
        QCOMPARE(fieldValue(*dialog, "CuePregap"), QString("end"));
        QCOMPARE(fieldValue(*dialog, "CueCharset"), QString());
        setField(*dialog, "CueTracks=1");
        // Ticking the switch enables its companions, so Tab goes from it straight to the pregap
        // field.
        QCOMPARE(nextTabStop(cue), pregap);
        QWidget *afterPregap = nextTabStop(pregap);
        // Focus may land on a child of the charset field, such as an editable combo box's line
        // edit, so the parent counts too.
        QVERIFY(afterPregap == charset || afterPregap->parentWidget() == charset);

        // An unknown name shows the problem line, naming the value and its command-line option.
        setField(*dialog, "CueCharset=klingon");
        auto *problem = dialog->findChild<QLabel *>("Problem");
        QVERIFY(problem->isVisibleTo(dialog));
        QVERIFY2(problem->text().contains("\"klingon\" of --cue-charset"),
                 qPrintable(problem->text()));
        // Accepting while a problem shows keeps the dialog open, and nothing is stored.
        dialog->accept();
        QVERIFY(dialog->isVisible());
        QVERIFY(!storedValue("CueCharset").isValid());
        setField(*dialog, "CuePregap=start");
        setField(*dialog, "CueCharset=cp1252");
        // The command-line preview shows the choices as options, in this order.
        QVERIFY(dialog->findChild<QLabel *>("CommandLine")
                    ->text()
                    .contains("--cue --pregap start --cue-charset cp1252"));
        dialog->accept();
        QTRY_VERIFY(!window.form.findChild<SplitOptionsDialog *>());
        QCOMPARE(storedValue("CueCharset").toString(), QString("cp1252"));
    }

    // Every explanation is shown whole, also on a screen too low for all of
    // them: the choices scroll instead.
    void explanationsAreNotSqueezed()
    {
        Window window;
        SplitOptionsDialog *dialog = openOptions(window.form);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog must fit the screen's free height. Any surplus has to scroll inside it.
        QVERIFY(dialog->height() <= dialog->screen()->availableGeometry().height());
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        int explanations = 0;
        for (const QLabel *label : labels) {
            // Only word-wrapped, visible, non-empty labels count as explanations.
            if (!label->wordWrap() || !label->isVisibleTo(dialog) || label->text().isEmpty())
                continue;
            ++explanations;
            // A label as tall as its width needs shows its text uncut.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(label->text()));
        }
        // There must be more explanations than there are listed split options.
        QVERIFY(explanations > int(splitOptionList().size()));
        dialog->reject();
    }

    // Equal parts leave the interval unused: its menu says so and is off,
    // also after a run, and on again when the parts are.
    void equalPartsDisableTheIntervalMenu()
    {
        Window window;
        QVERIFY(window.form.intervalMenu->isEnabled());
        SplitOptionsDialog *dialog = openOptions(window.form);
        setField(*dialog, "EqualPartsOn=1");
        dialog->accept();
        // Accepting turns the menu off at once, with no wait.
        QVERIFY(!window.form.intervalMenu->isEnabled());
        QVERIFY(window.form.intervalMenu->toolTip().contains("equal parts"));

        QTemporaryDir out;
        window.add(m_media.filePath("tone.flac"));
        // This item would ask for a time. With equal parts on, no prompt may appear.
        window.form.intervalMenu->setCurrentIndex(23); // " Split Every X": never asked
        window.form.outputFolderEdit->setText(out.path());
        window.press();
        QCOMPARE(window.time.prompts, QStringList());
        // With the part count left at its default, the 12 s tone is cut in two.
        QCOMPARE(fixtures::filesIn(out.path()), QStringList({"tone-0001.flac", "tone-0002.flac"}));
        QVERIFY(!window.form.intervalMenu->isEnabled());

        dialog = openOptions(window.form);
        setField(*dialog, "EqualPartsOn=0");
        dialog->accept();
        QVERIFY(window.form.intervalMenu->isEnabled());
        // Turning the parts off also clears the menu's tooltip.
        QCOMPARE(window.form.intervalMenu->toolTip(), QString());
    }

    // A choice that cannot be used keeps the dialog open with the reason, and
    // stores nothing.
    void unusableChoiceIsNotTaken()
    {
        Window window;
        SplitOptionsDialog *dialog = openOptions(window.form);
        setField(*dialog, "SnapOn=1");
        // "soon" is not a time, so the problem line names --snap.
        setField(*dialog, "Snap=soon");
        auto *problem = dialog->findChild<QLabel *>("Problem");
        QVERIFY(problem->isVisibleTo(dialog));
        QVERIFY(problem->text().contains("--snap"));
        dialog->accept();
        // The dialog stays open and no Snap value is stored.
        QVERIFY(dialog->isVisible());
        QVERIFY(!storedValue("Snap").isValid());
        // A plain number is taken, and the problem line hides again.
        setField(*dialog, "Snap=2");
        QVERIFY(!problem->isVisibleTo(dialog));
        dialog->accept();
        QTRY_VERIFY(!window.form.findChild<SplitOptionsDialog *>());
        QCOMPARE(storedValue("Snap").toString(), QString("2"));
    }

    // The pattern's example is the first listed file's first piece, with the
    // count the interval gives it.
    void exampleNameFollowsThePattern()
    {
        Window window;
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("pause.flac"));
        // The example uses the first listed file, tone.flac. At 5 s its 12 s give a count of 3.
        window.form.intervalMenu->setCurrentIndex(0); // 0:05: 12 s give 3 pieces
        SplitOptionsDialog *dialog = openOptions(window.form);
        // Without a pattern, the example is the stem, a four-digit number and the extension.
        QCOMPARE(dialog->exampleName(), QString("tone-0001.flac"));
        setField(*dialog, "NamePatternOn=1");
        setField(*dialog, "NamePattern={name} part {n} of {count}");
        QCOMPARE(dialog->exampleName(), QString("tone part 1 of 3.flac"));
        setField(*dialog, "EqualPartsOn=1");
        setField(*dialog, "EqualParts=6");
        // Six equal parts replace the interval's count of 3 in {count}.
        QCOMPARE(dialog->exampleName(), QString("tone part 1 of 6.flac"));
        QVERIFY(dialog->findChild<QLabel *>("CommandLine")
                    ->text()
                    .contains("--parts 6 --name {name} part {n} of {count}"));
        dialog->reject();
    }

    // Options only the FLAC cutter follows are refused before the run when
    // the list holds other audio, instead of cutting it by the interval.
    void flacOnlyChoicesRefuseOtherAudio()
    {
        QTemporaryDir out;
        Window window;
        SplitOptionsDialog *dialog = openOptions(window.form);
        // Track numbering is one of the choices only the FLAC cutter follows.
        setField(*dialog, "NumberTracks=1");
        dialog->accept();
        window.add(m_media.filePath("tone.flac"));
        window.add(m_media.filePath("tone.wav"));
        window.form.outputFolderEdit->setText(out.path());
        window.press();
        QCOMPARE(window.fakes.messages.informations.size(), 1);
        QVERIFY(
            window.fakes.messages.informations.first().startsWith(m_media.filePath("tone.wav")));
        // The refusal comes before any cut, so even the FLAC file gives no pieces.
        QCOMPARE(fixtures::filesIn(out.path()), QStringList());
        // The split button is back to its idle label after the refusal.
        QCOMPARE(window.form.splitButton->text(), QString("Start Splitting"));
    }

    // One tick, three places: the menu, the list's context menu, the dialog.
    void losslessCopyIsOneChoice()
    {
        Window window;
        // The same action object sits in both menus, so both share one checked state.
        QVERIFY(window.form.fileListView->actions().contains(window.form.losslessCopyAction));
        QVERIFY(window.form.splitMenu->actions().contains(window.form.losslessCopyAction));
        // Triggering the unchecked action ticks it and stores "1".
        window.form.losslessCopyAction->trigger();
        QCOMPARE(storedValue("LosslessCopy").toString(), QString("1"));
        SplitOptionsDialog *dialog = openOptions(window.form);
        QCOMPARE(fieldValue(*dialog, "LosslessCopy"), QString("1"));
        // Encode reads as the opposite of LosslessCopy, and compression is off while copying.
        QCOMPARE(fieldValue(*dialog, "Encode"), QString("0"));
        QVERIFY(!dialog->findChild<QWidget *>("Compression")->isEnabled());
        // Choosing to encode clears the lossless copy in the settings and in the shared action.
        setField(*dialog, "Encode=1");
        dialog->accept();
        QVERIFY(!window.form.losslessCopyAction->isChecked());
        QCOMPARE(storedValue("LosslessCopy").toString(), QString("0"));
    }

private:
    // Holds the media made in initTestCase for every test. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_media;
};

QTEST_MAIN(TestSplitOptions)
#include "test_split_options.moc"
