// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/list_columns.h"

#include "core/timing/split_timing.h"

#include <cmath>

namespace tessaline {

namespace {

// Other audio goes to ffmpeg, which cuts by the interval only.
bool cutByTool(const FilePlan &plan)
{
    // Other audio is cut only for an interval plan that does not keep the whole file; every other
    // plan leaves it uncut.
    return plan.kind() == PlanKind::Interval && !plan.options.plansWholeFile();
}

// Pieces an interval cut makes of a FLAC file, counted in samples so the result matches the cut
// sample for sample.
qint64 intervalPieces(const FilePlan &plan, const FileFacts &facts)
{
    const quint64 length = quint64(plan.intervalSeconds) * facts.rate;
    if (length == 0 || facts.samples == 0)
        return 0;
    // Rounds up. At 44100 Hz with a 600 s interval, a piece is 26,460,000 samples, so 53,000,000
    // samples give 3 pieces.
    qint64 count = qint64((facts.samples + length - 1) / length);
    // A last piece shorter than the shortest allowed joins the one before.
    const quint64 last = facts.samples - quint64(count - 1) * length;
    // In that example the last piece is 80,000 samples (about 1.8 s); with a 5 s minimum (220,500
    // samples) it joins the one before, leaving 2.
    if (count > 1 && last < quint64(plan.options.minLastSeconds) * facts.rate)
        --count;
    return count;
}

} // namespace

QString listColumnTitle(int column)
{
    switch (column) {
    case FileColumn:
        return QStringLiteral("FLAC File(s)");
    case LengthColumn:
        return QStringLiteral("Length");
    case PiecesColumn:
        return QStringLiteral("Pieces");
    case CutColumn:
        return QStringLiteral("Cut");
    case ResultColumn:
        return QStringLiteral("Result");
    default:
        return QString();
    }
}

QString listLengthText(const FileFacts &facts)
{
    const double seconds = facts.lengthSeconds();
    if (!facts.known() || seconds <= 0)
        return QString();
    // Rounding to whole seconds before splitting keeps 59.6 s from showing as "0:60"; it shows
    // "1:00".
    const qint64 whole = qint64(std::llround(seconds));
    const qint64 hours = whole / 3600;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    // Minutes are not padded and may exceed 59 only when there are no hours: 245 s gives "4:05".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString listPiecesText(const FilePlan &plan, const FileFacts &facts)
{
    if (!facts.known())
        return QString();
    if (!facts.flac) {
        if (!cutByTool(plan))
            return QStringLiteral("0");
        if (plan.intervalSeconds <= 0)
            return QStringLiteral("asked");
        return facts.seconds > 0 ? QString::number(countPieces(plan.intervalSeconds, facts.seconds))
                                 : QString();
    }
    if (facts.samples == 0 || facts.rate == 0)
        return QString();
    switch (plan.kind()) {
    case PlanKind::CueSheet:
        if (facts.cueTracks > 0)
            return QString::number(facts.cueTracks);
        // A cue sheet plan whose file has no cue tracks is counted as an interval cut.
        [[fallthrough]];
    case PlanKind::Interval:
        if (plan.intervalSeconds <= 0)
            return QStringLiteral("asked");
        return QString::number(intervalPieces(plan, facts));
    case PlanKind::EqualParts:
        // Capped at the sample count, since no piece can be shorter than one sample.
        return QString::number(std::min<quint64>(quint64(plan.options.parts), facts.samples));
    case PlanKind::Pauses:
        return QStringLiteral("?");
    case PlanKind::GivenTimes:
    case PlanKind::ByHand:
        break;
    }
    qint64 pieces = 1;
    // Each cut time, turned from nanoseconds into a sample position, adds a piece only if it falls
    // strictly inside the file. Cuts at 0 and at 60 s give 2 pieces, as does a cut past the end.
    for (const qint64 ns : plan.options.cutTimesNs) {
        const double sample = double(ns) / 1e9 * facts.rate;
        pieces += sample > 0 && sample < double(facts.samples) ? 1 : 0;
    }
    return QString::number(pieces);
}

QString listCutText(const FilePlan &plan, const FileFacts &facts)
{
    if (facts.known() && !facts.flac && !cutByTool(plan))
        return QStringLiteral("not cut: not a FLAC file");
    // Passes -1 while the facts are unknown, the cue track count for FLAC, and 0 for other audio.
    return planCutText(plan, !facts.known() ? -1 : facts.flac ? facts.cueTracks : 0);
}

QString listResultText(const SplitFileOutcome &outcome)
{
    const QString written = QStringLiteral("%1 of %2 written")
                                .arg(outcome.written)
                                .arg(std::max(outcome.planned, outcome.written + outcome.failed));
    switch (outcome.state) {
    case SplitFileOutcome::State::Whole:
        return written;
    case SplitFileOutcome::State::Damaged:
        return written + QStringLiteral(", damaged: ") + outcome.reason;
    case SplitFileOutcome::State::Incomplete:
        return written + QStringLiteral("; failed: ") + outcome.reason;
    case SplitFileOutcome::State::Skipped:
        return QStringLiteral("failed: ") + outcome.reason;
    case SplitFileOutcome::State::Stopped:
        return QStringLiteral("stopped: ") + written;
    }
    // Reached only for a state value outside those listed.
    return QString();
}

} // namespace tessaline
