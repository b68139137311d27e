// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tessaline {

// The product name shown as the window caption.
extern const char *const ProductName;

// The title of every message and input box that has no title of its own: the
// product name cut before its last blank, again while longer than 40
// characters. A name without a blank has nothing to cut and stays whole.
QString applicationTitleFrom(const QString &productName);

// The title chosen at start-up; the product name until then.
QString applicationTitle();
void setApplicationTitle(const QString &title);

} // namespace tessaline
