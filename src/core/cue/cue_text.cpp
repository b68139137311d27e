// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cue/cue_text.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <uchardet.h>

namespace tessaline {

namespace {

QString normalName(const QString &charset)
{
    return charset.trimmed().toUpper();
}

// Qt's decoders where it has one for the name (always the UTF and Latin-1
// ones), else iconv. Bytes that are not text in the character set are an
// error, never replaced quietly.
CueText convert(const QByteArray &bytes, const QString &charset)
{
    CueText result;
    result.charset = normalName(charset);
    const QByteArray name = result.charset.toLatin1();
    QStringDecoder qt(name.constData());
    if (qt.isValid()) {
        result.text = QString(qt.decode(bytes));
        if (qt.hasError())
            result.failure = Failure(FailureKind::Unreadable,
                                     QStringLiteral("it is not %1 text").arg(result.charset));
        return result;
    }
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1)) {
        result.failure =
            Failure(FailureKind::Unreadable,
                    QStringLiteral("the character set \"%1\" is not known").arg(charset));
        return result;
    }
    QByteArray out;
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *to = out.data();
    size_t toLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    const bool flushed = iconv(cd, nullptr, nullptr, &to, &toLeft) != size_t(-1);
    iconv_close(cd);
    if (done == size_t(-1) || !flushed || inLeft != 0) {
        result.failure =
            Failure(FailureKind::Unreadable, QStringLiteral("it is not %1 text (at byte %2)")
                                                 .arg(result.charset)
                                                 .arg(bytes.size() - qsizetype(inLeft)));
        return result;
    }
    out.truncate(out.size() - qsizetype(toLeft));
    result.text = QString::fromUtf8(out);
    if (result.text.startsWith(QChar(0xFEFF)))
        result.text.remove(0, 1);
    return result;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() is lazy: the text must be made for the error to be seen.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

QString detected(const QByteArray &bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return QString();
    QString name;
    if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        name = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return normalName(name);
}

// Letters among the characters outside ASCII: text read in its own
// character set is made of words, in a wrong one partly of signs.
int letterCount(const QString &text)
{
    int count = 0;
    for (const QChar c : text)
        count += c.unicode() > 0x7f && c.isLetter() ? 1 : 0;
    return count;
}

bool isIsoLatin(const QString &name)
{
    return name.startsWith(QLatin1String("ISO-8859-")) && name != QLatin1String("ISO-8859-5") &&
           name != QLatin1String("ISO-8859-6") && name != QLatin1String("ISO-8859-7") &&
           name != QLatin1String("ISO-8859-8");
}

// libuchardet takes a few accented Western words for Central European
// (ISO-8859-2: "à" becomes "ŕ"). Cue sheets come from Windows rippers, which
// write Windows code pages: against an ISO Latin guess, Windows-1252 wins
// when it reads at least as many letters.
QString preferWindows1252(const QByteArray &bytes, const QString &guess)
{
    if (!isIsoLatin(guess))
        return guess;
    const CueText western = convert(bytes, QStringLiteral("WINDOWS-1252"));
    const CueText guessed = convert(bytes, guess);
    if (!western.ok())
        return guess;
    if (!guessed.ok() || letterCount(western.text) >= letterCount(guessed.text))
        return western.charset;
    return guess;
}

} // namespace

CueText decodeCueText(const QByteArray &bytes, const QString &charset)
{
    if (!charset.trimmed().isEmpty())
        return convert(bytes, charset);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return convert(bytes.mid(3), QStringLiteral("UTF-8"));
    if (bytes.startsWith("\xFF\xFE"))
        return convert(bytes, QStringLiteral("UTF-16LE"));
    if (bytes.startsWith("\xFE\xFF"))
        return convert(bytes, QStringLiteral("UTF-16BE"));
    if (isUtf8(bytes))
        return convert(bytes, QStringLiteral("UTF-8"));
    const QString name = preferWindows1252(bytes, detected(bytes));
    if (name.isEmpty()) {
        CueText result;
        result.failure =
            Failure(FailureKind::Unreadable, QStringLiteral("its character set is not recognised"));
        return result;
    }
    return convert(bytes, name);
}

bool isKnownCharset(const QString &charset)
{
    const QByteArray name = normalName(charset).toLatin1();
    if (name.isEmpty())
        return false;
    if (QStringDecoder(name.constData()).isValid())
        return true;
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

} // namespace tessaline
