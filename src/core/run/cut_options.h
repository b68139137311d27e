// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/flac_cutter.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessaline {

struct SplitResult;

// The options as the command line gave them, by long name; a switch has an
// empty value. A name given twice keeps its last value.
class OptionValues
{
public:
    void set(const QString &name, const QString &value = QString()) { m_values[name] = value; }
    bool isSet(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name) const { return m_values.value(name); }

private:
    QHash<QString, QString> m_values;
};

// The command line's options for FLAC files cut in the program: how the
// pieces are planned, named, tagged and reported.
struct CutOptions
{
    FlacPlanOptions flac;
    int workers = 0;
    bool copyFrames = false; // --copy: pieces made of the input's frames
    bool computeMd5 = true;  // false: --no-md5
    bool dryRun = false;
    bool json = false;
    QString plotPath; // --plot: a PNG of the waveform and its cuts (with --dry-run)
    QSize plotSize{1600, 400};
    QString cuePath; // --write-cue: the plan as a cue sheet (with --dry-run)
    Failure failure; // which option cannot be used, in one line
    QString note;    // non-empty: one line saying what was put right (times out of order)
    // Any option that only FLAC files cut in the program can follow.
    bool flacOnly() const { return flac.plansWholeFile() || dryRun || json; }
};

// Why --snap cannot go with pieces of `intervalSeconds` (a reach as long as
// a piece would let a cut move onto its neighbour's place); none when it can.
Failure snapProblem(const CutOptions &options, qint64 intervalSeconds);
CutOptions readCutOptions(const OptionValues &options);
// The value of --compression, 0 to 8.
Result<int> readCompressionLevel(const QString &text);
// The value of --silence, MIN[,DB].
Result<PauseRule> readPauseRule(const QString &text);

// The plan of one file that is cut at `times` of its own (nanoseconds,
// rising): the run's options with the times in place of its cuts; the run's
// options themselves when `times` is empty.
FlacPlanOptions withCutTimes(FlacPlanOptions options, const std::vector<qint64> &times);

// The first of `files` that exists and is not FLAC (the options of
// CutOptions::flacOnly() cannot be followed for it); empty when none.
QString firstNonFlac(const QStringList &files);

// One line of JSON each.
QByteArray pieceJson(const QString &input, qint64 number, const QString &path,
                     const QString &reason);
QByteArray summaryJson(const SplitResult &result);

// Where the dry run's lines go. `text` gets each piece's line with the names
// as they are (the caller makes them safe to show), `json` each JSON line;
// both return false when the line did not reach its reader. `problem` gets a
// file that cannot be planned and why.
struct PlanOutput
{
    std::function<bool(const QString &line)> text;
    std::function<bool(const QByteArray &line)> json;
    std::function<void(const QString &file, const QString &problem)> problem;
};

// The plan of one file as the run would make it, its names in `outputFolder`.
FlacCutPlan listedPlan(const QString &file, qint64 intervalSeconds, const CutOptions &options,
                       const QString &outputFolder);

// Gives each FLAC file's pieces (name, start and length), as text or JSON,
// writing nothing. Returns the exit status: 0 every file could be planned and
// every line was written, 1 otherwise (a line that could not be written ends
// the listing there).
int printPlans(const QStringList &files, qint64 intervalSeconds, const CutOptions &options,
               const QString &outputFolder, const PlanOutput &output);

} // namespace tessaline
