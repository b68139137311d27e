// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/list/cue_sheet_marks.h"
#include "core/run/input_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <vector>

namespace tessaline {

struct FoundCueSheet;

// The rows of the input list: one full path per row, in the user's order,
// duplicates allowed, never sorted, not saved. Indexes of add/pathAt are
// 1-based as the split run counts; row numbers of the model are 0-based. The
// window owns it; the list view shows it.
class FileList : public QAbstractListModel, public InputList
{
    Q_OBJECT
public:
    explicit FileList(QObject *parent = nullptr);

    // Appends the path exactly as given.
    void add(const QString &path);
    // Appends many rows at once, so that a scan of 100,000 files costs one
    // insertion in the view.
    void addPaths(const QStringList &paths);
    // Ordinal, case-sensitive comparison of whole paths.
    bool contains(const QString &path) const;
    int count() const override;
    QString pathAt(int index) const override; // 1-based; "" outside 1..count
    // Times a file is cut at instead of the run's plan ("Cut at These
    // Times…"), kept by path for every row of it; empty times: the run's plan.
    void setCutTimes(const QString &path, const std::vector<qint64> &times);
    std::vector<qint64> cutTimes(const QString &path) const;
    std::vector<qint64> cutTimesAt(int index) const override;

public Q_SLOTS:
    void removeAt(int row); // 0-based; later rows move up
    // Exchanges the texts of two rows (0-based): the rows themselves stay put.
    void swapTexts(int rowA, int rowB);
    void clear();

public:
    int rowCount(const QModelIndex &parent = {}) const override;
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
    QStringList m_paths;
    QHash<QString, std::vector<qint64>> m_cutTimes;
    mutable CueSheetMarks m_cueMarks;
};

} // namespace tessaline
