// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/flac/flac_cutter.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace tessaline {

struct SplitResult;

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
    QString error; // non-empty: one line saying which option cannot be used
    // Any option that only FLAC files cut in the program can follow.
    bool flacOnly() const { return flac.plansWholeFile() || dryRun || json; }
};

void addCutOptions(QCommandLineParser &parser);
// Why --snap cannot go with pieces of `intervalSeconds` (a reach as long as
// a piece would let a cut move onto its neighbour's place); "" when it can.
QString snapProblem(const CutOptions &options, qint64 intervalSeconds);
CutOptions readCutOptions(const QCommandLineParser &parser);

// The first of `files` that exists and is not FLAC (the options of
// CutOptions::flacOnly() cannot be followed for it); empty when none.
QString firstNonFlac(const QStringList &files);

// One line of JSON each.
QByteArray pieceJson(const QString &input, qint64 number, const QString &path,
                     const QString &reason);
QByteArray summaryJson(const SplitResult &result);

// Prints each FLAC file's pieces (name, start and length) on stdout, as text
// or JSON, writing nothing; problems go to stderr. Returns the exit status:
// 0 every file could be planned, 1 some could not.
int printPlans(const QStringList &files, qint64 intervalSeconds, const CutOptions &options,
               const QString &outputFolder);

} // namespace tessaline
