// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace tessaline {

// The program's style with check boxes in menus that can be seen: some styles
// outline an unticked box in a shade of the menu's own background, which a
// dark palette makes vanish. The box is outlined in the menu's text colour.
class MenuCheckStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

// Puts MenuCheckStyle over the application's style, once.
void useVisibleMenuChecks();

} // namespace tessaline
