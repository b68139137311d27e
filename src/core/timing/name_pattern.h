// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

namespace tessaline {

// A piece's name from a pattern: {name} (the input's name without its
// extension), {n}, {n:04} (the number, zero-padded to the width given),
// {count}, {start} (HH-MM-SS). The extension is the input's.
class NamePattern
{
public:
    static constexpr const char *Default = "{name}-{n:04}";

    // Empty error(): the pattern can be used (which says nothing yet about
    // whether it tells the pieces of a given file apart).
    explicit NamePattern(const QString &pattern = QString::fromLatin1(Default));
    QString error() const { return m_error; }

    // The file name (no folder) of piece `number` of `count` of `inputPath`.
    QString pieceName(const QString &inputPath, qint64 number, qint64 count,
                      qint64 startSeconds) const;

    // The names of all the pieces of one file, or an error when two are the
    // same or one cannot be a file name.
    struct Names
    {
        std::vector<QString> names;
        QString error;
    };
    Names allNames(const QString &inputPath, const std::vector<qint64> &startSeconds) const;

private:
    struct Part
    {
        enum Kind { Text, Name, Number, Count, Start } kind = Text;
        QString text;
        int width = 0;
    };
    std::vector<Part> m_parts;
    QString m_error;
};

} // namespace tessaline
