// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/name_pattern.h"

#include "core/timing/split_timing.h"

#include <QSet>

namespace tessaline {

NamePattern::NamePattern(const QString &pattern)
{
    // The whole pattern is refused before parsing, since a "/" inside a name would be taken as a
    // folder separator.
    if (pattern.contains(u'/')) {
        m_error = QStringLiteral("a piece's name cannot hold \"/\"");
        return;
    }
    // Literal text up to each "{" becomes a Text part, and the field up to the next "}" becomes a
    // field part; scanning then resumes after that "}".
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', at);
        // With no "{" left, the rest is kept as text, so a "}" with no "{" before it stays
        // literal.
        if (open < 0) {
            m_parts.push_back({Part::Text, pattern.mid(at), 0});
            break;
        }
        if (open > at)
            m_parts.push_back({Part::Text, pattern.mid(at, open - at), 0});
        const qsizetype close = pattern.indexOf(u'}', open);
        if (close < 0) {
            m_error = QStringLiteral("a \"{\" is not closed");
            return;
        }
        // Field names are compared exactly, so "{N}" and "{ n }" are both errors.
        const QString field = pattern.mid(open + 1, close - open - 1);
        if (field == QLatin1String("name")) {
            m_parts.push_back({Part::Name, QString(), 0});
        } else if (field == QLatin1String("n")) {
            m_parts.push_back({Part::Number, QString(), 0});
        } else if (field == QLatin1String("count")) {
            m_parts.push_back({Part::Count, QString(), 0});
        } else if (field == QLatin1String("start")) {
            m_parts.push_back({Part::Start, QString(), 0});
        } else if (field == QLatin1String("title")) {
            m_parts.push_back({Part::Title, QString(), 0});
        } else if (field == QLatin1String("artist")) {
            m_parts.push_back({Part::Artist, QString(), 0});
        } else if (field.startsWith(QLatin1String("n:"))) {
            bool ok = false;
            // For example, "n:04" gives mid(2) = "04", which is width 4. A plain {n} keeps width
            // 0.
            const int width = field.mid(2).toInt(&ok);
            if (!ok || width < 1 || width > 20) {
                m_error = QStringLiteral("{%1} is not a number's width such as {n:04}").arg(field);
                return;
            }
            m_parts.push_back({Part::Number, QString(), width});
        } else {
            // On an error, parts already pushed stay in m_parts; allNames returns only the failure
            // while m_error is set.
            m_error = QStringLiteral("{%1} is not one of {name}, {n}, {n:04}, {count}, {start}, "
                                     "{title}, {artist}")
                          .arg(field);
            return;
        }
        at = close + 1;
    }
}

QString NamePattern::pieceName(const QString &inputPath, qint64 number, qint64 count,
                               qint64 startSeconds) const
{
    // This overload leaves title and artist empty, so {title} and {artist} add nothing.
    return pieceName(inputPath, Fields{number, startSeconds, QString(), QString()}, count);
}

QString NamePattern::pieceName(const QString &inputPath, const Fields &fields, qint64 count) const
{
    // {name} uses the file name without its extension, and every result ends in "." plus that
    // extension.
    const QString file = fileNamePart(inputPath);
    QString name;
    for (const Part &part : m_parts) {
        switch (part.kind) {
        case Part::Text:
            name += part.text;
            break;
        case Part::Name:
            name += stripExtension(file);
            break;
        case Part::Number:
            name += zeroPad(fields.number, part.width);
            break;
        case Part::Count:
            name += QString::number(count);
            break;
        case Part::Start:
            // The colons of the formatted time become "-", so 1:02:03 is written with dashes.
            name += formatSeconds(fields.startSeconds).replace(u':', u'-');
            break;
        case Part::Title:
            // Only title and artist go through fileNameSafe; the input's name and the pattern's
            // literal text are used as they are.
            name += fileNameSafe(fields.title);
            break;
        case Part::Artist:
            name += fileNameSafe(fields.artist);
            break;
        }
    }
    return name + u'.' + extensionPart(file);
}

NamePattern::Names NamePattern::allNames(const QString &inputPath,
                                         const std::vector<qint64> &startSeconds) const
{
    std::vector<Fields> pieces;
    // Pieces are numbered from 1 in the order of their starts.
    for (std::size_t k = 0; k < startSeconds.size(); ++k)
        pieces.push_back(Fields{qint64(k) + 1, startSeconds[k], QString(), QString()});
    return allNames(inputPath, pieces);
}

NamePattern::Names NamePattern::allNames(const QString &inputPath,
                                         const std::vector<Fields> &pieces) const
{
    Names result;
    if (!m_error.isEmpty()) {
        result.failure = failure();
        return result;
    }
    const qint64 count = qint64(pieces.size());
    // QSet compares names exactly, so names differing only in case count as distinct.
    QSet<QString> seen;
    for (const Fields &fields : pieces) {
        const QString name = pieceName(inputPath, fields, count);
        // The finished name is checked, because parts other than title and artist are not filtered
        // for "/".
        if (name.contains(u'/')) {
            result.failure =
                Failure(FailureKind::Naming,
                        QStringLiteral("the piece name \"%1\" cannot be used").arg(name));
            return result;
        }
        if (seen.contains(name)) {
            result.failure = Failure(
                FailureKind::Naming,
                QStringLiteral("the name pattern gives two pieces the same name, %1").arg(name));
            // On a duplicate the list is emptied, so this failure comes with no names.
            result.names.clear();
            return result;
        }
        seen.insert(name);
        result.names.push_back(name);
    }
    return result;
}

QString fileNameSafe(const QString &text)
{
    // Beside "/" and NUL, which Linux refuses, what FAT, exFAT and NTFS refuse:
    // pieces of an album often go onto a player's card.
    QString safe = text.trimmed();
    // Trimming happens first, then each offending character is replaced one for one, so the length
    // is kept. For example, "AC/DC: Live" becomes "AC_DC_ Live".
    for (QChar &c : safe)
        if (c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
            c == u'"' || c == u'<' || c == u'>' || c == u'|' || c.unicode() == 0x7f)
            c = u'_';
    return safe;
}

} // namespace tessaline
