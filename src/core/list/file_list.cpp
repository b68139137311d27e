// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/file_list.h"

#include "core/cue/cue_source.h"
#include "core/list/file_facts.h"
#include "core/list/list_columns.h"
#include "core/timing/cut_times.h"

#include <QDir>
#include <QFileInfo>

namespace tessaline {

// factsReady does not say which rows its paths are on (a path may fill several), so every row is
// repainted from LengthColumn to CutColumn.
FileList::FileList(QObject *parent)
    : QAbstractTableModel(parent), m_facts(new FileFactsReader(this))
{
    // A batch of facts repaints the rows at once: fewer updates than rows.
    connect(m_facts, &FileFactsReader::factsReady, this, [this] {
        if (!m_paths.isEmpty())
            Q_EMIT dataChanged(index(0, LengthColumn), index(int(m_paths.size()) - 1, CutColumn));
    });
}

FileList::~FileList() = default;

void FileList::add(const QString &path)
{
    addPaths(QStringList{path});
}

// New rows go at the end in one insertion: with 3 rows and 2 new paths, rows 3 and 4. m_plans
// grows with null pointers, so the new rows follow the default plan.
void FileList::addPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const int first = int(m_paths.size());
    beginInsertRows({}, first, first + int(paths.size()) - 1);
    m_paths.append(paths);
    m_plans.resize(std::size_t(m_paths.size()));
    endInsertRows();
    m_facts->request(paths);
}

bool FileList::contains(const QString &path) const
{
    return m_paths.contains(path);
}

int FileList::count() const
{
    return int(m_paths.size());
}

// 1-based: index 1 is row 0; value() gives an empty string outside the rows.
QString FileList::pathAt(int index) const
{
    return m_paths.value(index - 1);
}

// `own` is cleared before comparing, so an equal plan sends nothing. Every row is repainted, those
// with their own plan too.
void FileList::setDefaultPlan(const FilePlan &plan)
{
    FilePlan standing = plan;
    standing.own = false;
    if (standing == m_defaultPlan)
        return;
    m_defaultPlan = standing;
    rowsChanged(0, int(m_paths.size()) - 1);
    Q_EMIT planChanged(-1);
}

FilePlan FileList::planOfRow(int row) const
{
    if (!hasOwnPlan(row))
        return m_defaultPlan;
    return *m_plans[std::size_t(row)];
}

bool FileList::hasOwnPlan(int row) const
{
    return row >= 0 && std::size_t(row) < m_plans.size() && m_plans[std::size_t(row)];
}

void FileList::setRowPlan(int row, const FilePlan &plan)
{
    if (row < 0 || row >= m_paths.size())
        return;
    m_plans[std::size_t(row)] = std::make_shared<const FilePlan>(plan.owned());
    planEdited(row);
}

void FileList::resetRowPlan(int row)
{
    if (!hasOwnPlan(row))
        return;
    m_plans[std::size_t(row)].reset();
    planEdited(row);
}

void FileList::planEdited(int row)
{
    rowsChanged(row, row);
    Q_EMIT planChanged(row);
}

// An empty list gives rowsChanged(0, -1), which sends nothing.
void FileList::rowsChanged(int first, int last)
{
    if (first <= last && last < m_paths.size())
        Q_EMIT dataChanged(index(first, 0), index(last, ListColumnCount - 1));
}

void FileList::noteCountedLength(const QString &path, quint64 samples, unsigned rate)
{
    m_facts->noteCounted(path, samples, rate);
}

// Results are kept by path, so every row of that path is repainted; a path not in the list keeps
// its text until clearRunResults() or clear().
void FileList::setRunResult(const QString &path, const QString &text)
{
    m_results.insert(path, text);
    for (int row = 0; row < m_paths.size(); ++row)
        if (m_paths.at(row) == path)
            Q_EMIT dataChanged(index(row, ResultColumn), index(row, ResultColumn));
}

void FileList::clearRunResults()
{
    if (m_results.isEmpty())
        return;
    m_results.clear();
    if (!m_paths.isEmpty())
        Q_EMIT dataChanged(index(0, ResultColumn), index(int(m_paths.size()) - 1, ResultColumn));
}

// The 1-based index becomes a row: index 1 reads m_plans[0].
std::optional<FilePlan> FileList::ownPlanAt(int index) const
{
    if (!hasOwnPlan(index - 1))
        return std::nullopt;
    return *m_plans[std::size_t(index - 1)];
}

void FileList::setPathPlan(const QString &path, const FilePlan &plan)
{
    for (int row = 0; row < m_paths.size(); ++row)
        if (m_paths.at(row) == path)
            setRowPlan(row, plan);
}

void FileList::resetPathPlan(const QString &path)
{
    for (int row = 0; row < m_paths.size(); ++row)
        if (m_paths.at(row) == path)
            resetRowPlan(row);
}

// indexOf gives -1 for a path not listed, and planOfRow(-1) gives the default.
FilePlan FileList::planOfPath(const QString &path) const
{
    return planOfRow(int(m_paths.indexOf(path)));
}

// The cut starts from the plan of the path's first row, its own or the default, and the result
// becomes the own plan of every row of that path.
void FileList::setCutTimes(const QString &path, const std::vector<qint64> &times)
{
    if (times.empty())
        resetPathPlan(path);
    else
        setPathPlan(path, planOfPath(path).cutAt(times, false));
}

// Only a plan of kind AtTimes counts; a row with another own plan is passed over for a later row
// of the same path.
std::vector<qint64> FileList::cutTimes(const QString &path) const
{
    for (int row = 0; row < m_paths.size(); ++row)
        if (m_paths.at(row) == path && hasOwnPlan(row) &&
            m_plans[std::size_t(row)]->options.kind == FlacPlanKind::AtTimes)
            return m_plans[std::size_t(row)]->options.cutTimesNs;
    return {};
}

// m_plans is erased at the same row to stay beside m_paths; results and facts are kept by path and
// stay.
void FileList::removeAt(int row)
{
    if (row < 0 || row >= m_paths.size())
        return;
    beginRemoveRows({}, row, row);
    m_paths.removeAt(row);
    m_plans.erase(m_plans.begin() + row);
    endRemoveRows();
}

void FileList::swapTexts(int rowA, int rowB)
{
    if (rowA < 0 || rowB < 0 || rowA >= m_paths.size() || rowB >= m_paths.size())
        return;
    m_paths.swapItemsAt(rowA, rowB);
    // A plan belongs to its file: it moves with the text.
    std::swap(m_plans[std::size_t(rowA)], m_plans[std::size_t(rowB)]);
    rowsChanged(rowA, rowA);
    rowsChanged(rowB, rowB);
}

// Also drops the reader's queued reads, its facts and the cue marks, which are kept by path and
// would otherwise outlive the rows.
void FileList::clear()
{
    if (m_paths.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_paths.size()) - 1);
    m_paths.clear();
    m_plans.clear();
    m_cueMarks.clear();
    m_facts->clear();
    m_results.clear();
    endRemoveRows();
}

QModelIndex FileList::index(int row, int column, const QModelIndex &parent) const
{
    return QAbstractTableModel::index(row, column, parent);
}

int FileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

int FileList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ListColumnCount;
}

// The file and result columns need no facts; the others take the reader's facts under its mutex,
// so a path not yet read shows what the list texts make of facts with known() false.
QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (column == FileColumn)
            return m_paths.at(row);
        if (column == ResultColumn)
            return m_results.value(m_paths.at(row));
        const FileFacts facts = m_facts->facts(m_paths.at(row));
        switch (column) {
        case LengthColumn:
            return listLengthText(facts);
        case PiecesColumn:
            return listPiecesText(planOfRow(row), facts);
        case CutColumn:
            return listCutText(planOfRow(row), facts);
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && (column == LengthColumn || column == PiecesColumn))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The length tooltip says where the length came from, and nothing when there is no length
    // text; every other column gets the row's plan and cue lines.
    if (role == Qt::ToolTipRole) {
        if (column == LengthColumn) {
            const FileFacts facts = m_facts->facts(m_paths.at(row));
            if (listLengthText(facts).isEmpty())
                return {};
            return facts.counted ? QStringLiteral("Counted from the audio's frames")
                                 : QStringLiteral("As the file's header says");
        }
        return toolTip(row);
    }
    return {};
}

// The marks of a file cut at times of its own, and of one with a cue sheet.
QVariant FileList::toolTip(int row) const
{
    QStringList lines;
    // The times of the row's own plan, whatever its kind; the default plan's times never show
    // here.
    const std::vector<qint64> times =
        hasOwnPlan(row) ? m_plans[std::size_t(row)]->options.cutTimesNs : std::vector<qint64>();
    if (!times.empty()) {
        QStringList texts;
        for (const qint64 ns : times)
            texts << cutTimeText(ns);
        lines << QStringLiteral("Cut at these times: ") + texts.join(QStringLiteral(", "));
    }
    // m_cueMarks keeps each path's mark, and is mutable because data() is const.
    if (const QString cue = m_cueMarks.mark(m_paths.at(row)); !cue.isEmpty())
        lines << cue;
    if (lines.isEmpty())
        return {};
    return lines.join(u'\n');
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return listColumnTitle(section);
    return {};
}

// The tooltips take the new set at once; when the reader's set changed, every row's path is asked
// again, and each is read anew since its stamp was cleared.
void FileList::setCueCharset(const QString &charset)
{
    m_cueMarks.setCharset(charset);
    if (m_facts->setCueCharset(charset))
        m_facts->request(m_paths);
}

// The charset argument is empty here, so the set is found from the sheet's bytes, not from
// setCueCharset.
QString FileList::cueSheetMark(const QString &path)
{
    return cueSheetMark(findCueSheet(path, QString(), QString()));
}

// An origin starting with '/' is a path and only its file name shows; any other origin is named as
// the place the sheet is in.
QString FileList::cueSheetMark(const FoundCueSheet &cue)
{
    if (!cue.found)
        return QString();
    if (cue.failure)
        return QStringLiteral("Not cut at its tracks: ") + failureClause(cue.failure);
    const QString where = cue.origin.startsWith(u'/')
                              ? QStringLiteral("Cue sheet ") + QFileInfo(cue.origin).fileName()
                              : QStringLiteral("Cue sheet in ") + cue.origin;
    // Counted as audioTracks counts them: audio, an index 1, and that index in cue.file when it is
    // 0 or more. One track reads ": 1 track", twelve ": 12 tracks".
    int tracks = 0;
    for (const CueTrack &track : cue.sheet.tracks) {
        const CueIndex *start = track.index(1);
        tracks += track.isAudio() && start && (cue.file < 0 || start->file == cue.file) ? 1 : 0;
    }
    return where +
           (tracks == 1 ? QStringLiteral(": 1 track") : QStringLiteral(": %1 tracks").arg(tracks));
}

} // namespace tessaline
