// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/application_title.h"

namespace tessaline {

const char *const ProductName = "Tessaline";

namespace {
QString &currentTitle()
{
    // Built on the first call, so the title is the product name until setApplicationTitle replaces
    // it.
    static QString title = QString::fromLatin1(ProductName);
    return title;
}
} // namespace

QString applicationTitleFrom(const QString &productName)
{
    QString title = productName;
    // At least one cut happens even for a short name: "Tessaline FLAC Splitter" becomes "Tessaline
    // FLAC" and stops at 14 characters; a name without a blank comes back unchanged.
    do {
        const qsizetype blank = title.lastIndexOf(u' ');
        if (blank < 0)
            break;
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

QString applicationTitle()
{
    return currentTitle();
}

void setApplicationTitle(const QString &title)
{
    currentTitle() = title;
}

} // namespace tessaline
