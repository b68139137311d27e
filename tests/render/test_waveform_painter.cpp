// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform with its cuts as drawn: loud and silent columns where the
// audio is loud and silent, and each cut line where a real cut cuts.

#include "core/flac/flac_cutter.h"
#include "core/preview/cut_preview.h"
#include "core/preview/file_levels.h"
#include "render/waveform_painter.h"

#include "flac_fixtures.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

// Names piece n in the folder with four zero-padded digits, so n = 7 gives "Album-0007.flac"; the
// cutter and the preview are given the same namer.
std::function<QString(qint64)> namesIn(const QString &folder)
{
    return [folder](qint64 n) -> QString {
        return folder + QStringLiteral("/Album-%1.flac").arg(n, 4, 10, QLatin1Char('0'));
    };
}

// Compares red, green and blue only: masking with 0xffffff drops the alpha byte of the 0xAARRGGBB
// pixel.
bool sameColour(QRgb pixel, const QColor &colour)
{
    return (pixel & 0xffffff) == (colour.rgb() & 0xffffff);
}

} // namespace

class TestWaveformPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spanMapsSamplesToColumns_data()
    {
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<int>("width");
        // At 44100 samples a second, 158760000 samples is the hour and 13230000 to 13671000 is ten
        // seconds from five minutes.
        QTest::newRow("an hour on 1600 columns") << quint64(0) << quint64(158760000) << 1600;
        QTest::newRow("10 s from 5 min on 999 columns")
            << quint64(13230000) << quint64(13671000) << 999;
        // 300 samples over 1000 columns, so neighbouring columns share a first sample.
        QTest::newRow("fewer samples than columns") << quint64(100) << quint64(400) << 1000;
    }
    // Every column's first sample lies in that column, and none is skipped.
    void spanMapsSamplesToColumns()
    {
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        QFETCH(int, width);
        const WaveformSpan span{first, last};
        QCOMPARE(span.sampleAt(0, width), first);
        QCOMPARE(span.sampleAt(width, width), last);
        for (int x = 0; x < width; ++x) {
            const quint64 sample = span.sampleAt(x, width);
            // Only a column that begins at least one sample is checked; columns sharing their
            // first sample with the next column, as in the row with fewer samples, are skipped.
            if (sample < span.sampleAt(x + 1, width))
                QCOMPARE(span.xOf(sample, width), x);
        }
        // The last sample maps to width, one past the final column, matching sampleAt(width) ==
        // last.
        QCOMPARE(span.xOf(last, width), width);
    }

    void loudAndSilentColumns()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath("Stretches.flac");
        // 0-2 s loud, 2-4 s silent, 4-6 s loud.
        QVERIFY(fixtures::ffmpeg({"-f", "lavfi", "-i",
                                  "aevalsrc=0.8*sin(2*PI*200*t)*(lt(t\\,2)+gte(t\\,4)):s=44100:d=6",
                                  "-sample_fmt", "s16", input}));
        const FileLevels levels = computeFileLevels(input, nullptr, {});
        QVERIFY(levels.ok);
        const CutPreview preview = planCutPreview(levels, input, 300, {}, namesIn(dir.path()));
        const WaveformStyle style;
        // 600 columns over 6 s is 100 columns a second, so the 2 s and 4 s changes fall at x = 200
        // and x = 400.
        const QImage image = plotImage(levels, preview, QSize(600, 220));
        QCOMPARE(image.size(), QSize(600, 220));
        const int middle = style.rulerHeight + (220 - style.rulerHeight) / 2;
        // Four tenths of full scale above the middle: the RMS of a 0.8 sine is 0.57.
        const int row = middle - int(0.4 * (220 - style.rulerHeight) / 2);
        for (int x = 0; x < 600; ++x) {
            // Two columns on each side of each change are left unchecked: 198 to 202 and 398 to
            // 402 may blend loud and silent.
            const bool silent = x > 202 && x < 398;
            const bool loud = x < 198 || x > 402;
            if (silent)
                QVERIFY2(sameColour(image.pixel(x, row), style.background),
                         qPrintable(QString::number(x)));
            else if (loud)
                QVERIFY2(sameColour(image.pixel(x, row), style.rms),
                         qPrintable(QString::number(x)));
        }
    }

    // The lines stand where a real cut with the same options puts its cuts,
    // moved ones too.
    void cutLinesWhereTheCutterCuts_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<qint64>("snap");
        QTest::newRow("every 2 s") << qint64(2) << qint64(0) << qint64(0);
        QTest::newRow("every 2 s, moved within 1 s") << qint64(2) << qint64(0) << qint64(1);
        QTest::newRow("7 parts, moved within 1 s") << qint64(300) << qint64(7) << qint64(1);
    }
    void cutLinesWhereTheCutterCuts()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, parts);
        QFETCH(qint64, snap);
        QTemporaryDir dir;
        const QString input = dir.filePath("Album.flac"), out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(
            fixtures::ffmpeg({"-f", "lavfi", "-i",
                              "aevalsrc=0.5*sin(2*PI*440*t)*gt(mod(t\\,1.3)\\,0.4):s=44100:d=12",
                              "-ac", "2", "-sample_fmt", "s16", input}));
        FlacCutRequest request;
        request.inputPath = input;
        request.intervalSeconds = interval;
        request.options.parts = parts;
        request.options.snapSeconds = snap;
        request.options.outputFolder = out;
        request.piecePath = namesIn(out);
        const FlacCutResult result = cutFlac(request, nullptr, nullptr);
        std::vector<quint64> cuts;
        quint64 at = 0;
        // Each piece's first sample is the sum of the decoded lengths before it; at ends as the
        // total length.
        for (const FlacCutResult::Piece &piece : result.pieces) {
            QVERIFY(piece.failure.text.isEmpty());
            cuts.push_back(at);
            at += fixtures::decodeFlac(piece.path).length();
        }

        const FileLevels levels = computeFileLevels(input, nullptr, {});
        const CutPreview preview =
            planCutPreview(levels, input, interval, request.options, namesIn(out));
        const WaveformStyle style;
        // One column per 100 samples: cuts a tenth of a second apart stay apart.
        const int width = int(at / 100);
        QImage image(width, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        const WaveformSpan span{0, at};
        const std::vector<DrawnCut> drawn =
            paintWaveform(painter, image.rect(), levels, preview, span, 0, style);
        painter.end();
        // One drawn line per written piece, in order: the piece numbers run from 1, and each
        // sample and column match the real cut's.
        QCOMPARE(drawn.size(), cuts.size());
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            QCOMPARE(drawn[k].piece, qint64(k + 1));
            QCOMPARE(drawn[k].sample, cuts[k]);
            QCOMPARE(drawn[k].x, span.xOf(cuts[k], width));
            if (k > 0) // the line itself, below the piece's number
                QVERIFY2(sameColour(image.pixel(drawn[k].x, 190), style.cut),
                         qPrintable(QStringLiteral("cut %1 at %2").arg(k + 1).arg(drawn[k].x)));
        }
    }
};

// QTEST_GUILESS_MAIN creates no widget application; the test only paints into QImage objects.
QTEST_GUILESS_MAIN(TestWaveformPainter)
#include "test_waveform_painter.moc"
