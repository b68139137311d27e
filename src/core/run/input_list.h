// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/file_plan.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tessaline {

// Read access to the ordered list of input files, indexed from 1, as the split
// run sees it. The window's file list implements it; the command line uses
// PathListInput.
class InputList
{
public:
    virtual ~InputList() = default;
    virtual int count() const = 0;
    virtual QString pathAt(int index) const = 0; // 1 <= index <= count()
    // The plan of its own the file of `index` is cut by; nothing: the run's
    // options.
    virtual std::optional<FilePlan> ownPlanAt(int index) const
    {
        Q_UNUSED(index);
        return std::nullopt;
    }
};

class PathListInput : public InputList
{
public:
    explicit PathListInput(QStringList paths = {}) : m_paths(std::move(paths)) {}
    int count() const override { return int(m_paths.size()); }
    QString pathAt(int index) const override { return m_paths.value(index - 1); }
    QStringList &paths() { return m_paths; }

private:
    QStringList m_paths;
};

} // namespace tessaline
