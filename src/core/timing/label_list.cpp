// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/label_list.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>

namespace tessaline {

namespace {

// Seconds as the editor writes them: digits, a point and up to nine more.
// Some locales' exports write a comma; that is read too.
std::optional<qint64> secondsNs(const QString &text)
{
    // Only the first nine fraction digits are kept; any further digits match but are dropped, not
    // rounded. So "1.1234567899" gives 1123456789 ns, and "12." with no digits gives 12 s.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})(?:[.,](\\d{0,9})\\d*)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() * 1000000000 +
           match.captured(2).leftJustified(9, u'0').toLongLong();
}

QStringList lines(const QString &text)
{
    QString all = text;
    // A leading byte-order mark is removed, and both CRLF and a lone CR become LF, so every line
    // ending splits the same way.
    if (all.startsWith(QChar(0xfeff)))
        all.remove(0, 1);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(u'\r', u'\n');
    return all.split(u'\n');
}

// A region's frequency line ("\tLOW\tHIGH" after its label): not a label.
bool isFrequencyLine(const QString &line)
{
    return line.startsWith(u'\\');
}

struct Label
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;
};

Result<Label> readLabel(const QString &line, qsizetype number)
{
    // Fields after the second are joined again with tabs, so a label's text may itself hold tabs.
    const QStringList fields = line.split(u'\t');
    const QString where = QStringLiteral("line %1: ").arg(number);
    if (fields.size() < 2)
        return Failure(FailureKind::Unreadable,
                       where + QStringLiteral("no tab: a label is START<TAB>END<TAB>LABEL"));
    const std::optional<qint64> start = secondsNs(fields[0]);
    const std::optional<qint64> end = secondsNs(fields[1]);
    // Start is checked before end, so when both are bad the start is the one reported.
    for (const auto &[value, field] : {std::pair{start, fields[0]}, std::pair{end, fields[1]}})
        if (!value)
            return Failure(
                FailureKind::Unreadable,
                where +
                    QStringLiteral("\"%1\" is not a time in seconds (12.5)").arg(field.trimmed()));
    // An end equal to its start is allowed: that is a point label.
    if (*end < *start)
        return Failure(FailureKind::Unreadable,
                       where + QStringLiteral("its end %1 is before its start %2")
                                   .arg(fields[1].trimmed(), fields[0].trimmed()));
    Label label{*start, *end, fields.mid(2).join(u'\t').trimmed()};
    return label;
}

} // namespace

bool looksLikeLabelList(const QString &text)
{
    // Only the first line holding anything decides the answer; the loop returns on it.
    for (const QString &line : lines(text)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        return fields.size() >= 2 && secondsNs(fields[0]) && secondsNs(fields[1]);
    }
    return false;
}

Result<LabelCuts> readLabelList(const QString &text)
{
    const QStringList all = lines(text);
    std::vector<Label> labels;
    for (qsizetype k = 0; k < all.size(); ++k) {
        const QString &line = all[k];
        if (line.trimmed().isEmpty() || isFrequencyLine(line))
            continue;
        // Line numbers start at 1 and count blank and frequency lines, so they match the lines of
        // the file.
        const Result<Label> label = readLabel(line, k + 1);
        if (!label)
            return label.failure();
        labels.push_back(*label);
    }
    if (labels.empty())
        return Failure(FailureKind::Unreadable, QStringLiteral("it holds no label"));
    LabelCuts cuts;
    // This only sets the note; the order itself comes from the std::map below, which is keyed by
    // time.
    if (!std::is_sorted(labels.cbegin(), labels.cend(),
                        [](const Label &a, const Label &b) { return a.start < b.start; }))
        cuts.note = QStringLiteral("the labels were put in order");
    // Each cut's title: a label's own where it starts a piece, else none; a
    // region's end opens an untitled piece unless a label starts there too.
    std::map<qint64, QString> titleAt;
    for (const Label &label : labels) {
        // The first non-empty label text at a time becomes its title, and later ones do not
        // overwrite it. An empty entry left by a region's end is filled when a label starts there,
        // whatever order the two came in.
        QString &title = titleAt[label.start];
        if (title.isEmpty())
            title = label.text;
        if (label.end > label.start)
            titleAt.try_emplace(label.end);
    }
    // This is the first piece's title, for the piece that starts at 0.
    cuts.titles.push_back(QString());
    for (const auto &[ns, title] : titleAt) {
        // A time of 0 names the first piece instead of adding a cut, which keeps every cut above 0
        // and titles one longer than ns. For example, 0 0 Intro and 30 60 Song give ns {30, 60}
        // and titles {Intro, Song, ""}.
        if (ns == 0) {
            cuts.titles.front() = title;
            continue;
        }
        cuts.ns.push_back(ns);
        cuts.titles.push_back(title);
    }
    return cuts;
}

} // namespace tessaline
