// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/label_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace tessaline {

namespace {

// Fonts are used only when the application object is a QGuiApplication; with a plain
// QCoreApplication, or no application object, every label falls back to the pixel font.
bool hasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// 5x7 cells, one byte per row, the top five bits the pixels from the left.
struct Glyph
{
    char c;
    unsigned char rows[7];
};

// Characters missing from this table draw as blank cells that still take a full cell's width.
constexpr Glyph Glyphs[] = {
    {'0', {0x70, 0x88, 0x98, 0xa8, 0xc8, 0x88, 0x70}},
    {'1', {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}},
    {'2', {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xf8}},
    {'3', {0xf8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70}},
    {'4', {0x10, 0x30, 0x50, 0x90, 0xf8, 0x10, 0x10}},
    {'5', {0xf8, 0x80, 0xf0, 0x08, 0x08, 0x88, 0x70}},
    {'6', {0x30, 0x40, 0x80, 0xf0, 0x88, 0x88, 0x70}},
    {'7', {0xf8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40}},
    {'8', {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}},
    {'9', {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60}},
    {':', {0x00, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60}},
    {'-', {0x00, 0x00, 0x00, 0xf8, 0x00, 0x00, 0x00}},
    {'+', {0x00, 0x20, 0x20, 0xf8, 0x20, 0x20, 0x00}},
    {'#', {0x50, 0x50, 0xf8, 0x50, 0xf8, 0x50, 0x50}},
    {'s', {0x00, 0x00, 0x70, 0x80, 0x70, 0x08, 0xf0}},
};
// In pixel mode a label is text.size() cells wide, gap included: "12:30" is 5 cells, 30 pixels.
constexpr int CellWidth = 6; // five pixels and a gap
constexpr int CellHeight = 7;

const Glyph *glyphOf(QChar c)
{
    for (const Glyph &glyph : Glyphs)
        if (QChar(QLatin1Char(glyph.c)) == c)
            return &glyph;
    return nullptr;
}

} // namespace

// Uses the same hasFonts() test as drawLabel, so a box sized by these functions matches the way
// the label is drawn.
int labelWidth(const QString &text)
{
    if (hasFonts())
        return QFontMetrics(QGuiApplication::font()).horizontalAdvance(text);
    // size() counts UTF-16 code units, so each unit takes one cell.
    return int(text.size()) * CellWidth;
}

int labelHeight()
{
    if (hasFonts())
        return QFontMetrics(QGuiApplication::font()).height();
    // The pixel font's height is one cell, with no leading above or below it.
    return CellHeight;
}

int drawLabel(QPainter &painter, const QPoint &at, const QString &text, const QColor &colour)
{
    if (hasFonts()) {
        painter.setPen(colour);
        const QFontMetrics metrics(painter.font());
        // drawText places text by its baseline, so the ascent is added to put the label's top at
        // `at`.
        painter.drawText(at + QPoint(0, metrics.ascent()), text);
        return metrics.horizontalAdvance(text);
    }
    int x = at.x();
    for (const QChar c : text) {
        // Unknown characters draw nothing here but still advance x below, keeping the returned
        // width equal to labelWidth's.
        if (const Glyph *glyph = glyphOf(c)) {
            for (int row = 0; row < CellHeight; ++row)
                for (int column = 0; column < 5; ++column)
                    if (glyph->rows[row] & (0x80 >> column))
                        painter.fillRect(x + column, at.y() + row, 1, 1, colour);
        }
        x += CellWidth;
    }
    // Equals text.size() * CellWidth, matching labelWidth in pixel mode.
    return x - at.x();
}

} // namespace tessaline
