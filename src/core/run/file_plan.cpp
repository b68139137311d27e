// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/file_plan.h"

#include "core/run/cut_options.h"

namespace tessaline {

namespace {

// Two pause rules match when both their minimum length and their threshold match; sameOptions
// compares pauses through this.
bool samePause(const PauseRule &a, const PauseRule &b)
{
    return a.minimumNs == b.minimumNs && a.thresholdDb == b.thresholdDb;
}

// Two cue rules match when their sheet path, charset and gap setting all match.
bool sameCue(const CueRule &a, const CueRule &b)
{
    return a.sheetPath == b.sheetPath && a.charset == b.charset &&
           a.gapsToOwnTrack == b.gapsToOwnTrack;
}

// FilePlan::operator== sees only the fields compared here, so two plans that differ only in a
// field left out of this list compare equal.
bool sameOptions(const FlacPlanOptions &a, const FlacPlanOptions &b)
{
    return a.kind == b.kind && a.parts == b.parts && a.cutTimesNs == b.cutTimesNs &&
           samePause(a.pause, b.pause) && sameCue(a.cue, b.cue) &&
           a.minLastSeconds == b.minLastSeconds && a.snapSeconds == b.snapSeconds &&
           a.number == b.number && a.namePattern == b.namePattern &&
           a.outputFolder == b.outputFolder && a.planAhead == b.planAhead &&
           a.pieceTitles == b.pieceTitles && a.pieceNames == b.pieceNames;
}

// "5:00", "1:30:00": an interval as the menu writes it.
QString clockText(qint64 seconds)
{
    // Minutes are padded to two digits only under an hour count. Example: 300 gives "5:00", 5400
    // gives "1:30:00" and 3661 gives "1:01:01".
    const qint64 hours = seconds / 3600;
    const QString minSec = QStringLiteral("%1:%2")
                               .arg(hours > 0 ? (seconds / 60) % 60 : seconds / 60,
                                    hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + u':' + minSec : minSec;
}

QString counted(qint64 count, const char *one, const char *many)
{
    // The plural text carries %1 for the count and the singular is used as it stands. Example:
    // counted(4, "1 part", "%1 equal parts") gives "4 equal parts".
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

} // namespace

// AtTimes splits on byHand into ByHand or GivenTimes. Equal falls out of the switch, so parts
// decides: 4 gives EqualParts and 0 gives Interval.
PlanKind FilePlan::kind() const
{
    switch (options.kind) {
    case FlacPlanKind::AtTimes:
        return byHand ? PlanKind::ByHand : PlanKind::GivenTimes;
    case FlacPlanKind::AtPauses:
        return PlanKind::Pauses;
    case FlacPlanKind::CueTracks:
        return PlanKind::CueSheet;
    case FlacPlanKind::Equal:
        break;
    }
    return options.parts > 0 ? PlanKind::EqualParts : PlanKind::Interval;
}

// Empty times return an exact copy, byHand included. Otherwise only the options' cuts and byHand
// change, and intervalSeconds and own are kept.
FilePlan FilePlan::cutAt(std::vector<qint64> timesNs, bool placedByHand) const
{
    if (timesNs.empty())
        return *this;
    FilePlan plan = *this;
    plan.options = withCutTimes(options, timesNs);
    plan.byHand = placedByHand;
    return plan;
}

FilePlan FilePlan::owned() const
{
    FilePlan plan = *this;
    plan.own = true;
    return plan;
}

// Parts and snap are taken only when this plan's own kind is Equal and are zeroed otherwise.
// Example: a pause plan given a row with 4 parts keeps parts at 0. The interval, shortest last
// piece and numbering are always taken.
FilePlan FilePlan::withOptionRow(const FilePlan &from) const
{
    FilePlan plan = *this;
    plan.intervalSeconds = from.intervalSeconds;
    plan.options.parts = options.kind == FlacPlanKind::Equal ? from.options.parts : 0;
    plan.options.snapSeconds = options.kind == FlacPlanKind::Equal ? from.options.snapSeconds : 0;
    plan.options.minLastSeconds = from.options.minLastSeconds;
    plan.options.number = from.options.number;
    return plan;
}

// own is compared too, so the window's plan and the same options made a file's own are not equal.
bool FilePlan::operator==(const FilePlan &other) const
{
    return intervalSeconds == other.intervalSeconds && byHand == other.byHand && own == other.own &&
           sameOptions(options, other.options);
}

// byHand and own keep their false defaults, so this plan stands for the window's options rather
// than a file's own.
FilePlan windowPlan(qint64 intervalSeconds, const FlacPlanOptions &options)
{
    FilePlan plan;
    plan.intervalSeconds = intervalSeconds;
    plan.options = options;
    return plan;
}

QString planCutText(const FilePlan &plan, int cueTracks)
{
    const FlacPlanOptions &options = plan.options;
    switch (plan.kind()) {
    case PlanKind::Interval:
        // An interval of 300 gives "every 5:00". An interval of 0 means the length is asked later.
        return plan.intervalSeconds > 0 ? QStringLiteral("every ") + clockText(plan.intervalSeconds)
                                        : QStringLiteral("every X (asked)");
    case PlanKind::EqualParts:
        return counted(options.parts, "1 part", "%1 equal parts");
    case PlanKind::Pauses:
        // minimumNs is in nanoseconds, so 2000000000 shows as "2" and 1500000000 as "1.5".
        return QStringLiteral("pauses of %1 s").arg(double(options.pause.minimumNs) / 1e9);
    case PlanKind::CueSheet:
        // A file without a sheet is cut by the interval.
        if (cueTracks == 0) {
            // A copy with kind Equal makes kind() give Interval or EqualParts. The recursive call
            // cannot come back here because its kind is no longer CueSheet.
            FilePlan interval = plan;
            interval.options.kind = FlacPlanKind::Equal;
            return planCutText(interval);
        }
        // A negative count means the number of tracks is not known, so the text names none.
        return cueTracks < 0 ? QStringLiteral("its cue tracks")
                             : counted(cueTracks, "1 cue track", "%1 cue tracks");
    case PlanKind::GivenTimes:
        // Counts the entries of cutTimesNs, so 3 times give "cut at 3 given times".
        return counted(qint64(options.cutTimesNs.size()), "cut at 1 given time",
                       "cut at %1 given times");
    case PlanKind::ByHand:
        return counted(qint64(options.cutTimesNs.size()), "1 cut set by hand",
                       "%1 cuts set by hand");
    }
    return QString();
}

} // namespace tessaline
