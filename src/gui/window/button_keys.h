// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAbstractButton;

namespace tessaline {

// Enter or Return on a focused button presses it, as Space does. Qt's push
// buttons outside dialogs take only Space, where users of this window expect
// both. A held key presses once.
class ReturnPressesButtons : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void watch(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tessaline
