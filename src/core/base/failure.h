// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the core fails: a kind that the program decides by, and the sentence
// the user reads. No decision is ever taken on the sentence.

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

struct Failure
{
    FailureKind kind = FailureKind::None;
    QString text;

    Failure() = default;
    Failure(FailureKind kind, QString text) : kind(kind), text(std::move(text)) {}
    bool isFailure() const { return kind != FailureKind::None; }
    explicit operator bool() const { return isFailure(); }
};

// A value, or the failure that kept it from being made.
template <typename T> class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const Failure &failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    Failure m_failure;
};

} // namespace tessaline
