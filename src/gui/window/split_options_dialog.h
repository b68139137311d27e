// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/split_option_list.h"

#include <QDialog>
#include <QHash>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessaline {

// "Split Options": every choice of splitOptionList() with one line of plain
// words under it, the piece name an example file would get, and the same
// choices as a tessaline-split command line. OK is refused, with the reason
// shown, while a choice that is on cannot be used.
class SplitOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // `exampleInput`: the file whose first piece's name is shown ("" for a
    // made-up one); `intervalSeconds`: the window's interval (0: asked per file).
    SplitOptionsDialog(const SplitOptionValues &values, const QString &exampleInput,
                       qint64 intervalSeconds, QWidget *parent = nullptr);

    SplitOptionValues values() const;
    // Why the choices cannot be used; none when they can.
    Failure problem() const;
    // The name of the example file's first piece, as shown.
    QString exampleName() const;

    void accept() override;

private:
    // One choice's row: its switch (or a companion's caption), its value's
    // editor and the line of words under it.
    void addChoice(const SplitOption &option);
    QAbstractButton *addToggle(const SplitOption &option);
    // nullptr for a plain switch.
    QWidget *addEditor(const SplitOption &option);
    void refresh();
    void fitToScreen(const QScrollArea *scroll);

    SplitOptionValues m_values;
    QString m_exampleInput;
    qint64 m_intervalSeconds;
    QWidget *m_choiceBox = nullptr; // the scrolled choices
    QVBoxLayout *m_choices = nullptr;
    QHash<QString, QAbstractButton *> m_switches; // by settings key
    QHash<QString, QWidget *> m_editors;          // by settings key
    QLabel *m_example = nullptr;
    QString m_exampleName; // the name the example shows, kept as made
    QLabel *m_commandLine = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace tessaline
