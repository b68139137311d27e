// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A platform service that fails the way Qt or the library can: by throwing.
// The program never throws itself; its traps still stand against what the
// services below them throw.

#include <QString>
#include <stdexcept>

namespace tessaline {

class StepError : public std::runtime_error
{
public:
    explicit StepError(const QString &description) : std::runtime_error(description.toStdString())
    {}
};

} // namespace tessaline
