// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/list/cut_times_command.h"

#include "core/flac/format/flac_stream_info.h"
#include "core/list/file_list.h"
#include "core/timing/cut_times.h"
#include "core/timing/piece_plan.h"
#include "core/timing/split_timing.h"
#include "gui/list/file_list_view.h"
#include "gui/services/command_context.h"

#include <QRegularExpression>

namespace tessaline {

namespace {

// Whole seconds and the leftover samples are converted apart, so that samples times 10^9 cannot
// overflow. For example, 66150 samples at 44100 Hz gives 1 s plus 22050·10^9/44100 = 500000000 ns,
// which is 1.5 s.
qint64 nsOf(quint64 samples, unsigned rate)
{
    return qint64(samples / rate) * 1000000000 + qint64((samples % rate) * 1000000000 / rate);
}

QString joined(const std::vector<qint64> &times)
{
    QStringList texts;
    for (const qint64 ns : times)
        texts << cutTimeText(ns);
    return texts.join(QStringLiteral(", "));
}

// Why `times` cannot cut the file; none when they can.
Failure problemOf(const CutTimes &times, quint64 samples, unsigned rate)
{
    if (times.failure)
        return times.failure;
    // Without a length or a rate there is no end to check against, so the times are taken as read.
    if (samples == 0 || rate == 0)
        return Failure();
    // The first time whose sample falls at or past the last sample is refused, and the message
    // names that time and the audio's length.
    for (const qint64 ns : times.ns)
        if (sampleAtNs(ns, rate) >= samples)
            return Failure(FailureKind::Refused,
                           QStringLiteral("the time %1 is not before the end of its audio (%2)")
                               .arg(cutTimeText(ns), cutTimeText(nsOf(samples, rate))));
    return Failure();
}

} // namespace

QString cutTimesPrompt(quint64 samples, unsigned rate)
{
    const QString length =
        samples > 0 && rate > 0
            ? QStringLiteral("Its audio lasts %1.").arg(cutTimeText(nsOf(samples, rate)))
            : QStringLiteral("Its header does not give its length.");
    return length + QStringLiteral("\nCut it at these times, separated by commas (3:15, 7:40.5, "
                                   "1:02:03.500).\nNothing: cut it as the other files.");
}

void cutSelectedAtTimes(CommandContext &context)
{
    // With no list view or no selected row the path is empty, and the command does nothing.
    const QString path = context.listView ? context.listView->selectedPath() : QString();
    if (path.isEmpty() || !context.fileList)
        return;
    MessageSink &messages = *context.services.messages;
    if (!isFlacStream(path)) {
        messages.information(path + QStringLiteral(" is not a FLAC file: cutting at given times "
                                                   "applies to FLAC files only."));
        return;
    }
    const FlacStreamInfo info = readFlacStreamInfo(path);
    const QString title = QStringLiteral("Cut at These Times - ") + fileNamePart(path);
    // The box starts with the times the file already has, joined by ", ".
    QString offered = joined(context.fileList->cutTimes(path));
    // The box is asked again until the times can be used or the user cancels. After a refusal it
    // offers what was typed, so the user can correct it.
    for (;;) {
        const std::optional<QString> typed = context.services.input->askText(
            title, cutTimesPrompt(info.totalSamples, info.sampleRate), offered);
        if (!typed)
            return;
        // Spaces part times as commas do: a list pasted from anywhere.
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // The text is trimmed first, so that outer spaces do not become empty fields; "3:15
        // 7:40.5" becomes "3:15,7:40.5".
        const CutTimes times = readCutTimes(typed->trimmed().replace(spaces, QStringLiteral(",")));
        const Failure problem = problemOf(times, info.totalSamples, info.sampleRate);
        if (!problem) {
            context.fileList->setCutTimes(path, times.ns);
            return;
        }
        messages.information(QStringLiteral("These times cannot be used: ") + problem.text + u'.');
        offered = *typed;
    }
}

} // namespace tessaline
