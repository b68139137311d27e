// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include <QString>
#include <vector>

namespace tessaline {

// A piece's name from a pattern: {name} (the input's name without its
// extension), {n}, {n:04} (the number, zero-padded to the width given),
// {count}, {start} (HH-MM-SS), {title} and {artist} (the piece's own, from a
// cue sheet; empty where the plan has none, with every character that a file
// name cannot hold on the usual file systems replaced by "_"). The extension
// is the input's.
class NamePattern
{
public:
    static constexpr const char *Default = "{name}-{n:04}";
    // The pieces of a cue sheet's tracks.
    static constexpr const char *TrackDefault = "{n:02} - {title}";

    // What a name is made of beside the input's name.
    struct Fields
    {
        qint64 number = 0;
        qint64 startSeconds = 0;
        QString title;
        QString artist;
    };

    // No failure(): the pattern can be used (which says nothing yet about
    // whether it tells the pieces of a given file apart).
    explicit NamePattern(const QString &pattern = QString::fromLatin1(Default));
    Failure failure() const
    {
        return m_error.isEmpty() ? Failure() : Failure(FailureKind::Naming, m_error);
    }

    // The file name (no folder) of piece `number` of `count` of `inputPath`.
    QString pieceName(const QString &inputPath, qint64 number, qint64 count,
                      qint64 startSeconds) const;
    QString pieceName(const QString &inputPath, const Fields &fields, qint64 count) const;

    // The names of all the pieces of one file, or a failure when two are the
    // same or one cannot be a file name.
    struct Names
    {
        std::vector<QString> names;
        Failure failure;
    };
    // Pieces numbered 1, 2, ... from their starts.
    Names allNames(const QString &inputPath, const std::vector<qint64> &startSeconds) const;
    Names allNames(const QString &inputPath, const std::vector<Fields> &pieces) const;

private:
    struct Part
    {
        enum Kind { Text, Name, Number, Count, Start, Title, Artist } kind = Text;
        QString text;
        int width = 0;
    };
    std::vector<Part> m_parts;
    QString m_error;
};

// `text` with every character a file name cannot hold on Linux, FAT, exFAT
// or NTFS (control codes, / \ : * ? " < > |) replaced by "_", and no blanks
// around it.
QString fileNameSafe(const QString &text);

} // namespace tessaline
