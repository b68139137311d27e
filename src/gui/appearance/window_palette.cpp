// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/appearance/window_palette.h"

#include <QList>
#include <cmath>
#include <utility>

namespace tessaline {

namespace {

double luminance(const QColor &colour)
{
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// Styles shade a surface for its frames, gradients and disabled state; text
// must read on the shade nearest to it too.
QColor nearestShade(const QColor &text, const QColor &back)
{
    return luminance(text) > luminance(back) ? back.lighter(145) : back.darker(112);
}

// The dimmest colour between `text` and `back` that still reads on `back`
// and its shades (the text itself when even that does not).
QColor readableDim(const QColor &text, const QColor &back)
{
    const QColor shade = nearestShade(text, back);
    for (double share = 0.55; share > 0; share -= 0.05) {
        const QColor dim = mix(text, back, share);
        if (contrastRatio(dim, back) >= ReadableContrast + 0.1 &&
            contrastRatio(dim, shade) >= ReadableContrast + 0.1)
            return dim;
    }
    return text;
}

// A background for `texts` taken from `back`, darkened (or lightened) only as
// far as they need to read on it; with a margin for the edges of small
// letters, which never reach the text's full colour.
QColor readableBackground(const QColor &back, const QList<QColor> &texts)
{
    const QColor toward =
        luminance(texts.first()) > luminance(back) ? QColor(Qt::black) : QColor(Qt::white);
    for (double share = 0; share <= 1.0; share += 0.05) {
        const QColor shaded = mix(back, toward, share);
        bool readable = true;
        for (const QColor &text : texts)
            readable = readable && contrastRatio(shaded, text) >= ReadableContrast + 1;
        if (readable)
            return shaded;
    }
    return toward;
}

// The surfaces the window paints itself and the texts on them.
constexpr std::pair<QPalette::ColorRole, QPalette::ColorRole> Surfaces[] = {
    {QPalette::Window, QPalette::WindowText},
    {QPalette::Base, QPalette::Text},
    {QPalette::Button, QPalette::ButtonText}};

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor surfaceColour(const QPalette &palette, QPalette::ColorRole surfaceRole,
                     QPalette::ColorRole textRole)
{
    const QColor white(Qt::white);
    return contrastRatio(palette.color(QPalette::Active, textRole), white) >= ReadableContrast
               ? white
               : palette.color(QPalette::Active, surfaceRole);
}

QPalette windowPalette(const QPalette &desktop)
{
    QPalette palette = desktop;
    for (const auto &[surface, text] : Surfaces) {
        const QColor back = palette.color(QPalette::Active, surface);
        const QColor normal = palette.color(QPalette::Active, text);
        const QColor disabled = palette.color(QPalette::Disabled, text);
        const QColor disabledBack = palette.color(QPalette::Disabled, surface);
        // A disabled text is dim, but never unreadable, on either background
        // (a disabled control may keep the normal one).
        const QColor shade = nearestShade(normal, back);
        if (contrastRatio(disabled, back) < ReadableContrast ||
            contrastRatio(disabled, disabledBack) < ReadableContrast ||
            contrastRatio(disabled, shade) < ReadableContrast)
            palette.setColor(QPalette::Disabled, text, readableDim(normal, back));
    }
    // A selected row's text on the selection's colour (some dark themes pair
    // white with a light blue).
    // Some styles write a selected row in the plain text colour when the
    // list is not in focus: that one must read too where it is of the same kind.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor back = palette.color(group, QPalette::Highlight);
        QList<QColor> texts{palette.color(group, QPalette::HighlightedText)};
        const QColor plain = palette.color(group, QPalette::Text);
        if ((luminance(plain) > luminance(back)) == (luminance(texts.first()) > luminance(back)))
            texts << plain;
        bool readable = true;
        for (const QColor &text : texts)
            readable = readable && contrastRatio(text, back) >= ReadableContrast + 1;
        if (!readable)
            palette.setColor(group, QPalette::Highlight, readableBackground(back, texts));
    }
    // Menus draw their unticked check boxes and separators in these.
    const QColor menuBack = palette.color(QPalette::Window);
    if (contrastRatio(palette.color(QPalette::Disabled, QPalette::Text), menuBack) <
        ReadableContrast)
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         readableDim(palette.color(QPalette::WindowText), menuBack));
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
