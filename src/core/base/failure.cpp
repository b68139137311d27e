// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/failure.h"

#include <QDir>

namespace tessaline {

// Builds the clause from the failure's fields alone: a cue-sheet failure is prefixed with which
// sheet it is, the .cue path in native separators, or "its cue sheet" alone when the path is empty
// because the FLAC carries it.
QString failureClause(const Failure &failure)
{
    if (failure.subject == FailureSubject::CueSheet) {
        const QString sheet = failure.path.isEmpty() ? QStringLiteral("its cue sheet")
                                                     : QStringLiteral("its cue sheet ") +
                                                           QDir::toNativeSeparators(failure.path);
        return sheet + QStringLiteral(": ") + failure.text;
    }
    return failure.text;
}

} // namespace tessaline
