// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/appearance/menu_check_style.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>

namespace tessaline {

void MenuCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    // The style's own box is drawn first; only check boxes inside menus get the extra outline on
    // top.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox || !qobject_cast<const QMenu *>(widget))
        return;
    painter->save();
    // Antialiasing off keeps the one-pixel outline crisp, and the rect is shrunk by one so its
    // right and bottom edges stay inside the box.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QPalette::ColorGroup group =
        option->state & State_Enabled ? QPalette::Active : QPalette::Disabled;
    painter->setPen(QPen(option->palette.color(group, QPalette::WindowText), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void useVisibleMenuChecks()
{
    // Already installed, so no second proxy is stacked on it.
    if (qobject_cast<MenuCheckStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new MenuCheckStyle(QApplication::style()->name()));
}

} // namespace tessaline
