// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one way to fail. A function that can fail returns a `Failure`
// (nothing else to give back) or a `Result<T>` (a value, or why there is none).
// The program decides by `kind`, never by words; what the failure is about
// travels in fields, and the sentence a user reads is made where it is shown.

#include <QString>
#include <optional>
#include <utility>

namespace tessaline {

enum class FailureKind {
    None,
    Unreadable, // the file cannot be opened, or holds no stream that can be read; a
                // typed or stored value cannot be read
    Missing,    // a program the work needs (ffmpeg, ffprobe) is not installed
    Damaged,    // the stream is damaged or ends before its header says
    Refused,    // the file cannot be cut as asked (too short, fewer samples than pieces)
    Naming,     // the planned names cannot be used (they collide, are too long)
    Protected,  // a piece would replace one of the run's input files
    Exists,     // a file of the piece's name is already in the output folder
    Writing,    // a piece, or the settings file, could not be written
    Stopped,    // the user stopped the work
};

// What a failure is about when it is not the file being worked on itself.
enum class FailureSubject {
    File,     // the file being read, cut or written
    CueSheet, // the cue sheet that goes with it (`path` names a .cue, or is empty
              // for the sheet a FLAC carries)
};

struct [[nodiscard]] Failure
{
    FailureKind kind = FailureKind::None;
    QString text; // why, in the program's words, without what it is about
    FailureSubject subject = FailureSubject::File;
    QString path; // the subject's path where it is not the file itself

    Failure() = default; // no failure
    Failure(FailureKind kind, QString text) : kind(kind), text(std::move(text)) {}
    Failure(FailureKind kind, QString text, FailureSubject subject, QString path)
        : kind(kind), text(std::move(text)), subject(subject), path(std::move(path))
    {}
    bool isFailure() const { return kind != FailureKind::None; }
    explicit operator bool() const { return isFailure(); }
};

// A value, or the failure that kept it from being made.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T take() { return std::move(*m_value); }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const Failure &failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    Failure m_failure;
};

// The failure as one clause of a longer sentence: "its cue sheet X: why", or
// just why when it is about the file itself.
QString failureClause(const Failure &failure);

} // namespace tessaline
