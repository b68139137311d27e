// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/display_text.h"

#include <QList>

namespace tessaline {

namespace {

bool isControl(char32_t c)
{
    // C0 below space, DEL and the C1 range 0x80 to 0x9f; all lie at or below 0xff, so
    // appendEscaped always gives two hex digits.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

void appendEscaped(QString &out, uint value)
{
    out += QStringLiteral("\\x") + QString::number(value, 16).rightJustified(2, u'0');
}

// Length of the UTF-8 sequence that its lead byte announces; 0 for a byte that
// cannot lead one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 code points past
    // U+10FFFF, so they get 0.
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

} // namespace

QString escapedControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // By code points, so a character outside the BMP is copied whole and not as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        if (c != U'\n' && isControl(c))
            appendEscaped(out, uint(c));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString oneLine(const QString &text)
{
    // Through its UTF-8, so the line break that escapedControls keeps is escaped as well: "a\nb"
    // gives "a\x0ab".
    return escapedBytes(text.toUtf8());
}

QString escapedBytes(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = sequenceLength(static_cast<unsigned char>(bytes.at(i)));
        const QByteArrayView sequence =
            QByteArrayView(bytes).sliced(i, qMin<qsizetype>(length, bytes.size() - i));
        // The whole sequence is checked, so overlong forms and surrogates fail; a bad or cut-off
        // sequence escapes its lead byte alone and reading resumes at the next byte, so "\xc3("
        // gives "\xc3(".
        if (length > 0 && sequence.size() == length && sequence.isValidUtf8()) {
            const QString letter = QString::fromUtf8(sequence);
            const char32_t code = letter.toUcs4().value(0);
            if (isControl(code))
                appendEscaped(out, uint(code));
            else
                out += letter;
            i += length;
        } else {
            appendEscaped(out, static_cast<unsigned char>(bytes.at(i)));
            ++i;
        }
    }
    return out;
}

} // namespace tessaline
