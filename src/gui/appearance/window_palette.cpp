// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/appearance/window_palette.h"

#include <utility>

namespace tessaline {

namespace {

const QColor DimText(0x66, 0x66, 0x66); // 5.7:1 on white, 5.0:1 on a light button face

bool isLight(const QPalette &palette)
{
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Window, QPalette::WindowText},
        {QPalette::Base, QPalette::Text},
        {QPalette::Button, QPalette::ButtonText}};
    for (const auto &[back, text] : pairs)
        if (palette.color(back).lightnessF() < 0.75 || palette.color(text).lightnessF() > 0.35)
            return false;
    return true;
}

void dimDisabledText(QPalette &palette)
{
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, DimText);
}

QPalette lightPalette()
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor face(0xef, 0xef, 0xef);
    QPalette palette(black, face, white, QColor(0xa0, 0xa0, 0xa0), QColor(0xa0, 0xa0, 0xa0), black,
                     white, white, face);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xd7));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, DimText);
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xcc));
    palette.setColor(QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    palette.setColor(QPalette::Disabled, QPalette::Base, white);
    palette.setColor(QPalette::Disabled, QPalette::Button, white);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xd0, 0xd0, 0xd0));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, black);
    return palette;
}

} // namespace

QPalette windowPalette(const QPalette &desktop)
{
    QPalette palette = isLight(desktop) ? desktop : lightPalette();
    dimDisabledText(palette);
    // Every role counts as set, so that a later change of the desktop's
    // palette cannot bring light text onto the white surfaces.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    return palette;
}

QPalette darkDesktopPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xee, 0xee, 0xee);
    QPalette palette(text, window, QColor(0x50, 0x50, 0x50), QColor(0x20, 0x20, 0x20),
                     QColor(0x28, 0x28, 0x28), text, Qt::white, QColor(0x2a, 0x2a, 0x2a), window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x9a, 0x9a, 0x9a));
    return palette;
}

} // namespace tessaline
