// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's costs on one FLAC file: the levels' decode, their memory, and
// a redraw after an option change (plan again and draw 1600x400).
//
//   preview_bench FILE [REPEATS]

#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "core/timing/split_timing.h"
#include "render/waveform_painter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

using namespace tessaline;

// Times how long the file's levels take to compute, prints the memory they use, and then times
// redraws for a series of option changes. The levels are computed once and reused by every redraw.
// Each redraw plans the cut preview from the levels, then paints the waveform into a 1600x400
// image, and this is repeated REPEATS times (20 by default). For each change it prints the piece
// count, the median of the whole redraw and of the plan alone, and the slowest redraw.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench FILE [REPEATS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    // A REPEATS of 0, a negative number or a non-number (atoi gives 0) is raised to 1, so the
    // sorted time lists below are never empty.
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 20;

    QElapsedTimer clock;
    clock.start();
    const FileLevels levels = computeFileLevels(file, nullptr, {});
    const double levelsSeconds = clock.nsecsElapsed() / 1e9;
    if (!levels.ok) {
        std::fprintf(stderr, "preview_bench: %s\n", qPrintable(levels.failure.text));
        return 1;
    }
    // Samples divided by the rate gives seconds, and dividing by 3600 gives hours: 158,760,000
    // samples at 44,100 Hz is 1.00 h. The 10 h memory figure scales the bytes linearly by this
    // value.
    const double hours = double(levels.samples()) / levels.info.sampleRate / 3600.0;
    const double bytes = double(levels.byteSize());
    std::printf("levels: %.3f s wall for %.2f h of audio\n", levelsSeconds, hours);
    std::printf("memory: %.2f MB (%.2f MB energies, %.2f MB peaks); %.1f MB for 10 h\n",
                bytes / 1e6, levels.scan.levels.byteSize() / 1e6, levels.peaks.capacity() / 1e6,
                bytes / hours * 10 / 1e6);

    // Option changes as a user makes them: intervals, parts, a pause window.
    struct Change
    {
        const char *name;
        qint64 interval;
        FlacPlanOptions options;
    };
    std::vector<Change> changes;
    // This loop makes six changes, one plain and one with a 2 s snap for each interval; the
    // 12-part change after it brings the total to seven.
    for (const qint64 interval : {300, 60, 5}) {
        changes.push_back({"every", interval, {}});
        FlacPlanOptions snap;
        snap.snapSeconds = 2;
        changes.push_back({"every + snap 2 s", interval, snap});
    }
    FlacPlanOptions parts;
    parts.parts = 12;
    parts.number = true;
    // Interval 0, because this change is driven by the part count.
    changes.push_back({"12 parts numbered", 0, parts});

    QImage image(1600, 400, QImage::Format_RGB32);
    const auto names = [&](qint64 n) { return defaultPieceName(file, n); };
    for (const Change &change : changes) {
        std::vector<double> times, plans;
        std::size_t pieces = 0;
        for (int r = 0; r < repeats; ++r) {
            // A single clock covers both measurements: plans records its value after planning, and
            // times records it after the painting as well.
            clock.restart();
            const CutPreview preview =
                planCutPreview(levels, file, change.interval, change.options, names);
            plans.push_back(clock.nsecsElapsed() / 1e6);
            QPainter painter(&image);
            WaveformSpan span;
            // Setting the span's end to the last sample draws the whole file.
            span.last = levels.samples();
            paintWaveform(painter, image.rect(), levels, preview, span);
            painter.end();
            times.push_back(clock.nsecsElapsed() / 1e6);
            pieces = preview.pieces.size();
        }
        // After sorting, index size/2 is the median, which is the 11th smallest of 20 repeats, and
        // back() is the slowest.
        std::sort(times.begin(), times.end());
        std::sort(plans.begin(), plans.end());
        std::printf("redraw %-18s every %4lld s: %5zu pieces, median %.1f ms (plan %.1f ms), "
                    "max %.1f ms\n",
                    change.name, static_cast<long long>(change.interval), pieces,
                    times[times.size() / 2], plans[plans.size() / 2], times.back());
    }
    return 0;
}
