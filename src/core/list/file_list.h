// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/list/cue_sheet_marks.h"
#include "core/run/file_plan.h"
#include "core/run/input_list.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tessaline {

struct FoundCueSheet;

class FileFactsReader;

// The rows of the input list: one full path per row, in the user's order,
// duplicates allowed, never sorted, not saved. Indexes of add/pathAt are
// 1-based as the split run counts; row numbers of the model are 0-based. The
// window owns it; the list view shows it: the path, then what the row's plan
// makes of the file (ListColumn), its facts read off the user-interface
// thread.
class FileList : public QAbstractTableModel, public InputList
{
    Q_OBJECT
public:
    explicit FileList(QObject *parent = nullptr);
    ~FileList() override;

    // Appends the path exactly as given.
    void add(const QString &path);
    // Appends many rows at once, so that a scan of 100,000 files costs one
    // insertion in the view.
    void addPaths(const QStringList &paths);
    // Ordinal, case-sensitive comparison of whole paths.
    bool contains(const QString &path) const;
    int count() const override;
    QString pathAt(int index) const override; // 1-based; "" outside 1..count

    // Every row has a plan: its own, or the window's options (the default).
    // A row gets its own when the user edits it (the preview, "Cut at These
    // Times…") and keeps it, moving with its text, until it is reset or the
    // list is cleared. Rows are 0-based.
    void setDefaultPlan(const FilePlan &plan);
    const FilePlan &defaultPlan() const { return m_defaultPlan; }
    FilePlan planOfRow(int row) const; // the default outside the rows
    bool hasOwnPlan(int row) const;
    // Makes `plan` the row's own (whatever its `own` says).
    void setRowPlan(int row, const FilePlan &plan);
    // Back to the window's options ("Use the Window's Options").
    void resetRowPlan(int row);
    std::optional<FilePlan> ownPlanAt(int index) const override; // 1-based

    // The same for every row of `path` (a preview edits its file's plan).
    void setPathPlan(const QString &path, const FilePlan &plan);
    void resetPathPlan(const QString &path);
    // The plan of the first row of `path`; the default when it has none.
    FilePlan planOfPath(const QString &path) const;
    qsizetype rowOfPath(const QString &path) const { return m_paths.indexOf(path); }

    // Times every row of `path` is cut at ("Cut at These Times…"): its plan
    // cut there becomes each row's own; empty times reset those rows. cutTimes() gives the times of
    // the first row of `path` cut at times of its own, else none.
    void setCutTimes(const QString &path, const std::vector<qint64> &times);
    std::vector<qint64> cutTimes(const QString &path) const;

    // The lengths and cue sheets of the rows' files, as the columns show them.
    FileFactsReader *facts() const { return m_facts; }
    // A plan counted the samples the file's frames hold: its length is that.
    void noteCountedLength(const QString &path, quint64 samples, unsigned rate);
    // What the last run made of each file ("12 of 12 written", "failed: …"),
    // by path; cleared when the next run starts.
    void setRunResult(const QString &path, const QString &text);
    void clearRunResults();

Q_SIGNALS:
    // The plan of `row` changed: its own was set or reset, or the default it
    // follows changed (then for every row without its own: -1).
    void planChanged(int row);

public Q_SLOTS:
    void removeAt(int row); // 0-based; later rows move up
    // Exchanges the texts of two rows (0-based): the rows themselves stay put.
    void swapTexts(int rowA, int rowB);
    void clear();

public:
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The line of a row's tooltip that names the cue sheet the file has (a
    // .cue for it or the FLAC's own) and its number of tracks, or why it
    // cannot be used; empty when it has none. The rows' tooltips keep theirs
    // until the file or its sheet changes (CueSheetMarks).
    static QString cueSheetMark(const QString &path);
    static QString cueSheetMark(const FoundCueSheet &cue);
    // The character set the tooltips read .cue files in, as the run does;
    // empty: found from their bytes.
    void setCueCharset(const QString &charset);

private:
    void planEdited(int row);
    void rowsChanged(int first, int last);
    QVariant toolTip(int row) const;

    QStringList m_paths;
    // By row, beside m_paths: null where the row follows the default, so
    // that a scan of 100,000 rows costs a pointer each.
    std::vector<std::shared_ptr<const FilePlan>> m_plans;
    FilePlan m_defaultPlan;
    FileFactsReader *m_facts = nullptr;
    QHash<QString, QString> m_results;
    mutable CueSheetMarks m_cueMarks;
};

} // namespace tessaline
