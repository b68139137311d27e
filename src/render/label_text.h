// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

class QPainter;

namespace tessaline {

// Short labels (times, piece numbers) with their top left at `at`. With a
// QGuiApplication the window's font draws them; without one (the command
// line, which has no fonts loaded) a built-in pixel font of digits and
// time signs. Returns the label's width.
int drawLabel(QPainter &painter, const QPoint &at, const QString &text, const QColor &colour);
int labelWidth(const QString &text);
int labelHeight();

} // namespace tessaline
