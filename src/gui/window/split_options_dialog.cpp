// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/split_options_dialog.h"

#include "core/flac/format/flac_stream_info.h"
#include "core/timing/name_pattern.h"
#include "core/timing/split_timing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace tessaline {

namespace {

using Kind = SplitOption::Kind;

// Each choice's explanation sits below its row and wraps to the dialog's width, so long sentences
// keep the dialog narrow.
QLabel *explanation(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    // Under its choice, in from the box's edge.
    label->setContentsMargins(24, 0, 0, 6);
    return label;
}

// Where a track's pregap goes; the item's data is the value stored.
QComboBox *pregapChoice(const QString &value, QWidget *parent)
{
    auto *choice = new QComboBox(parent);
    choice->addItem(QStringLiteral("at the end of the track before"), QStringLiteral("end"));
    choice->addItem(QStringLiteral("at the start of its own track"), QStringLiteral("start"));
    // findData gives -1 for a stored value that is neither "end" nor "start", and qMax turns that
    // into the first item; an unknown or empty value shows as "at the end of the track before".
    choice->setCurrentIndex(qMax(0, choice->findData(value)));
    choice->setToolTip(QStringLiteral("From a track's INDEX 00 to its INDEX 01: the gap a CD "
                                      "player counts down through before the track"));
    return choice;
}

// A character set typed or picked; empty leaves it to the sheet's bytes.
QComboBox *charsetChoice(const QString &value, QWidget *parent)
{
    auto *choice = new QComboBox(parent);
    choice->setEditable(true);
    // Typed names stay in the edit and are not added to the list. The empty first item lets the
    // user go back to no character set.
    choice->setInsertPolicy(QComboBox::NoInsert);
    choice->addItems({QString(), QStringLiteral("UTF-8"), QStringLiteral("WINDOWS-1252"),
                      QStringLiteral("WINDOWS-1251"), QStringLiteral("ISO-8859-2"),
                      QStringLiteral("SHIFT_JIS"), QStringLiteral("GB18030"),
                      QStringLiteral("BIG5"), QStringLiteral("EUC-KR")});
    choice->lineEdit()->setPlaceholderText(QStringLiteral("found from the sheet's bytes"));
    // The stored name is shown even when it is not one of the listed items. values() reads this
    // text, not the item's data.
    choice->setEditText(value);
    choice->setToolTip(QStringLiteral("Any name iconv knows (CP1252, KOI8-R, ...); a sheet "
                                      "that is not text in it is refused"));
    return choice;
}

} // namespace

// m_values is the base that values() overlays with the widgets' states, so stored keys without a
// widget are handed back unchanged. intervalSeconds only feeds the example name's piece count.
SplitOptionsDialog::SplitOptionsDialog(const SplitOptionValues &values, const QString &exampleInput,
                                       qint64 intervalSeconds, QWidget *parent)
    : QDialog(parent), m_values(values), m_exampleInput(exampleInput),
      m_intervalSeconds(intervalSeconds)
{
    setObjectName(QStringLiteral("SplitOptions"));
    setWindowTitle(QStringLiteral("Split Options"));
    // The window's own Arial bold is for its buttons; a dialog of sentences
    // reads best in the desktop's font.
    setFont(QFont());
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("How FLAC files are cut (other audio goes to "
                                              "ffmpeg, every interval):"),
                               this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    // The choices scroll where the screen is too low for all of them, rather
    // than squeeze their explanations into half lines.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Choices"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_choiceBox = new QWidget(scroll);
    m_choices = new QVBoxLayout(m_choiceBox);
    m_choices->setContentsMargins(0, 0, 0, 0);
    for (const SplitOption &option : splitOptionList())
        addChoice(option);
    scroll->setWidget(m_choiceBox);
    layout->addWidget(scroll, 1);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("Problem"));
    m_problem->setWordWrap(true);
    m_commandLine = new QLabel(this);
    m_commandLine->setObjectName(QStringLiteral("CommandLine"));
    m_commandLine->setWordWrap(true);
    m_commandLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_problem);
    layout->addWidget(m_commandLine);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SplitOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(520);
    // refresh() runs before fitToScreen() so the problem and command-line labels already hold
    // their text and are counted in the height.
    refresh();
    fitToScreen(scroll);
}

// All the choices where the screen has room for them, else as many as fit.
void SplitOptionsDialog::fitToScreen(const QScrollArea *scroll)
{
    const int width = 560;
    const QMargins margins = layout()->contentsMargins();
    // The choices' height at the width they will actually get, for example 538 pixels if the
    // layout's side margins are 11 each.
    const int choices = m_choiceBox->heightForWidth(width - margins.left() - margins.right());
    // The heading, problem, command line and buttons: everything outside the scroll area.
    const int rest = layout()->totalSizeHint().height() - scroll->sizeHint().height();
    const QScreen *shown = parentWidget() ? parentWidget()->screen() : screen();
    // At most 85% of the screen's free height, for example 918 pixels of 1080. Without a screen
    // the limit is 600.
    const int room = shown ? shown->availableGeometry().height() * 85 / 100 : 600;
    // The dialog is as tall as all its choices plus 8 pixels, unless the screen limit is smaller;
    // then the scroll area takes up the rest.
    resize(width, qMin(rest + choices + 8, room));
}

void SplitOptionsDialog::addChoice(const SplitOption &option)
{
    auto *row = new QHBoxLayout;
    const QString label = QString::fromUtf8(option.label);
    QLabel *caption = nullptr;
    // follows is a C string. A non-empty one marks a companion value, which has a caption in place
    // of its own switch.
    if (*option.follows) {
        // A companion sits under the switch it goes with, named by a caption.
        row->setContentsMargins(24, 0, 0, 0);
        caption = new QLabel(label + u':', m_choiceBox);
        row->addWidget(caption);
    } else {
        row->addWidget(addToggle(option));
    }
    if (QWidget *editor = addEditor(option)) {
        // The buddy lets the caption's mnemonic move focus to the editor.
        if (caption)
            caption->setBuddy(editor);
        row->addWidget(editor, 1);
    } else {
        row->addStretch(1);
    }
    m_choices->addLayout(row);
    m_choices->addWidget(explanation(option.explanation, m_choiceBox));
    // Only a Pattern option gets the example line. refresh() skips the example when no such option
    // was added.
    if (option.kind == Kind::Pattern) {
        m_example = new QLabel(m_choiceBox);
        m_example->setObjectName(QStringLiteral("Example"));
        m_example->setContentsMargins(24, 0, 0, 6);
        m_choices->addWidget(m_example);
    }
}

QAbstractButton *SplitOptionsDialog::addToggle(const SplitOption &option)
{
    const QString label = QString::fromUtf8(option.label);
    const QString switchKey = QLatin1String(option.switchKey);
    QAbstractButton *toggle = nullptr;
    // The Level option's switch is the "Encode" radio button. A named button group makes it
    // exclusive with the copy radio.
    if (option.kind == Kind::Level) {
        // Encoding or copying: one of two, the copy's switch is the other's "off".
        auto *encode = new QRadioButton(label, m_choiceBox);
        encode->setObjectName(QStringLiteral("Encode"));
        auto *group = new QButtonGroup(this);
        group->addButton(encode);
        group->setObjectName(QStringLiteral("PieceMaking"));
        toggle = encode;
        m_switches.insert(QStringLiteral("Encode"), encode);
    } else if (switchKey == QLatin1String("LosslessCopy")) {
        auto *copy = new QRadioButton(label, m_choiceBox);
        // The copy radio joins the group only if a Level option came earlier in splitOptionList().
        // Otherwise it stands alone and is not exclusive.
        if (auto *group = findChild<QButtonGroup *>(QStringLiteral("PieceMaking")))
            group->addButton(copy);
        toggle = copy;
    } else {
        toggle = new QCheckBox(label, m_choiceBox);
    }
    // A switch with a key is stored under that key and checked when the stored value is "1".
    if (!switchKey.isEmpty()) {
        toggle->setObjectName(switchKey);
        m_switches.insert(switchKey, toggle);
        toggle->setChecked(m_values.value(switchKey) == QLatin1String("1"));
    } else {
        // A toggle without a key is checked exactly when LosslessCopy is not "1". Encode and copy
        // therefore start out opposite.
        toggle->setChecked(m_values.value(QStringLiteral("LosslessCopy")) != QLatin1String("1"));
    }
    // In the exclusive group one click toggles both radios, so refresh() runs twice; each run
    // recomputes everything from the widgets.
    connect(toggle, &QAbstractButton::toggled, this, [this] { refresh(); });
    return toggle;
}

QWidget *SplitOptionsDialog::addEditor(const SplitOption &option)
{
    const QString valueKey = QLatin1String(option.valueKey);
    const QString value = m_values.value(valueKey, QString::fromUtf8(option.defaultValue));
    QWidget *editor = nullptr;
    switch (option.kind) {
    case Kind::Level:
    case Kind::Count: {
        auto *spin = new QSpinBox(m_choiceBox);
        // The compression level runs from 0 to 8 and a count from 1 to 1000000. A stored text that
        // is not a number reads as 0, which the spin box raises to its minimum.
        spin->setRange(option.kind == Kind::Level ? 0 : 1,
                       option.kind == Kind::Level ? 8 : 1000000);
        spin->setValue(value.toInt());
        connect(spin, &QSpinBox::valueChanged, this, [this] { refresh(); });
        editor = spin;
        break;
    }
    case Kind::Time:
    case Kind::Pause:
    case Kind::Pattern: {
        auto *edit = new QLineEdit(value, m_choiceBox);
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        editor = edit;
        break;
    }
    case Kind::Pregap:
        editor = pregapChoice(value, m_choiceBox);
        connect(static_cast<QComboBox *>(editor), &QComboBox::currentIndexChanged, this,
                [this] { refresh(); });
        break;
    case Kind::Charset:
        editor = charsetChoice(value, m_choiceBox);
        connect(static_cast<QComboBox *>(editor), &QComboBox::currentTextChanged, this,
                [this] { refresh(); });
        break;
    case Kind::Switch:
        // A plain switch has no editor and nothing is put in m_editors. The row gets a stretch in
        // its place.
        return nullptr;
    }
    editor->setObjectName(valueKey);
    editor->setAccessibleName(QString::fromUtf8(option.label));
    m_editors.insert(valueKey, editor);
    return editor;
}

SplitOptionValues SplitOptionsDialog::values() const
{
    SplitOptionValues values = m_values;
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
        if (it.key() != QLatin1String("Encode"))
            values.insert(it.key(),
                          it.value()->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Values are written even for editors that are disabled, so a turned-off choice keeps its last
    // typed value.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (auto *spin = qobject_cast<QSpinBox *>(it.value()))
            values.insert(it.key(), QString::number(spin->value()));
        else if (auto *edit = qobject_cast<QLineEdit *>(it.value()))
            values.insert(it.key(), edit->text().trimmed());
        else if (auto *choice = qobject_cast<QComboBox *>(it.value()))
            values.insert(it.key(), choice->isEditable() ? choice->currentText().trimmed()
                                                         : choice->currentData().toString());
    }
    return values;
}

Failure SplitOptionsDialog::problem() const
{
    // The same parse the run uses, so OK refuses exactly what a run would refuse.
    return splitRunOptions(values()).cut.failure;
}

QString SplitOptionsDialog::exampleName() const
{
    return m_exampleName;
}

void SplitOptionsDialog::refresh()
{
    // A value is edited while its choice is on; the level while pieces are encoded.
    for (const SplitOption &option : splitOptionList()) {
        QWidget *editor = m_editors.value(QLatin1String(option.valueKey));
        if (!editor)
            continue;
        // An editor is governed by the switch it follows, else its own switch, else "Encode". The
        // level spin box is therefore usable only while pieces are encoded.
        const char *key = *option.follows     ? option.follows
                          : *option.switchKey ? option.switchKey
                                              : "Encode";
        const QAbstractButton *toggle = m_switches.value(QLatin1String(key));
        // A key with no toggle in m_switches leaves its editor disabled.
        editor->setEnabled(toggle && toggle->isChecked());
    }
    const SplitOptionValues now = values();
    const SplitRunOptions run = splitRunOptions(now);
    m_problem->setText(!run.cut.failure
                           ? QString()
                           : QStringLiteral("Cannot be used: ") + run.cut.failure.text + u'.');
    m_problem->setVisible(bool(run.cut.failure));
    m_commandLine->setText(QStringLiteral("On the command line: tessaline-split ") +
                           splitOptionArguments(now).join(u' ') +
                           (run.cut.flac.parts > 0 || run.cut.flac.kind != FlacPlanKind::Equal
                                ? QString()
                                : QStringLiteral(" --every …")) +
                           QStringLiteral(" FILE…"));

    if (!m_example)
        return;
    const QString input = m_exampleInput.isEmpty() ? QStringLiteral("Album.flac") : m_exampleInput;
    // The example uses the typed pattern only while NamePatternOn is "1"; otherwise it uses the
    // default pattern.
    const QString pattern = now.value(QStringLiteral("NamePatternOn")) == QLatin1String("1")
                                ? now.value(QStringLiteral("NamePattern"))
                                : QString::fromLatin1(NamePattern::Default);
    const NamePattern names(pattern);
    // An unusable pattern replaces the example with its reason, and no piece count is worked out.
    if (const Failure unusable = names.failure()) {
        m_exampleName = QStringLiteral("(none: ") + unusable.text + u')';
        m_example->setText(QStringLiteral("Example: ") + m_exampleName);
        return;
    }
    // The example's count is the real one where the file's header gives its length.
    qint64 count = run.cut.flac.parts;
    if (count <= 0) {
        const FlacStreamInfo info = readFlacStreamInfo(input);
        // Example: a header giving 3605 seconds and a 300-second interval gives ceil(12.02) = 13
        // pieces. An unreadable header, or a zero interval, gives 1.
        count = info.valid && info.seconds() > 0 && m_intervalSeconds > 0
                    ? qint64(std::ceil(info.seconds() / double(m_intervalSeconds)))
                    : 1;
    }
    // The name shown is the first piece's, out of the counted total, never less than 1.
    m_exampleName = names.pieceName(input, 1, qMax<qint64>(count, 1), 0);
    m_example->setText(QStringLiteral("Example: ") + m_exampleName);
}

void SplitOptionsDialog::accept()
{
    // Refreshing first puts the current problem on screen. If there is one, the dialog stays open
    // with it shown and accepted is not emitted.
    refresh();
    if (problem())
        return;
    QDialog::accept();
}

} // namespace tessaline
