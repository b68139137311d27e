// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace tessaline {

class BusyPointer;

// The optional look of the window: a Qt style sheet beside the program. When
// the file is there, the window and its frames take the button-face colour
// first and the sheet then applies to the whole window; without it nothing
// changes. Fails when the file is there but cannot be read.
Failure applySkin(QWidget *window, const QList<QWidget *> &frames, const QString &skinFile);

// The hover pointer from a cursor file (.cur or .ico), with the hot spot the
// file gives, or why the file cannot be read as an image.
Result<QCursor> loadHandCursor(const QString &cursorFile);

// Pointer feedback on mouse movement: the hover pointer over the push buttons,
// the arrow over the window's and the frames' own surface; the hourglass of a
// busy window is never replaced. The buttons show the window's pointer, so one
// pointer setting covers them all.
class PointerFeedback : public QObject
{
    Q_OBJECT
public:
    PointerFeedback(QWidget *window, const BusyPointer &busy, QObject *parent = nullptr);

    void setHoverCursor(const QCursor &cursor) { m_hover = cursor; }
    void watchButton(QWidget *button);
    void watchSurface(QWidget *surface); // the window itself and its frames

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    const BusyPointer &m_busy;
    QCursor m_hover{Qt::ArrowCursor};
    QList<QObject *> m_buttons;
    QList<QObject *> m_surfaces;
};

} // namespace tessaline
