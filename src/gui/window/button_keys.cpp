// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/button_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tessaline {

void ReturnPressesButtons::watch(QAbstractButton *button)
{
    button->installEventFilter(this);
}

bool ReturnPressesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Keypad Enter carries KeypadModifier, so that modifier is allowed. Any other modifier, such
    // as Ctrl+Return, passes the key on untouched.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Only buttons are installed through watch, so the watched object is one.
    auto *button = static_cast<QAbstractButton *>(watched);
    if (!key->isAutoRepeat() && button->isEnabled())
        button->click();
    // The key is consumed even when it is an auto-repeat or the button is disabled. A held key
    // therefore presses only once, and the key never reaches the button's own handling.
    return true;
}

} // namespace tessaline
