// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include "core/flac/cut/flac_cut_types.h"

#include <QSize>
#include <QString>

namespace tessaline {

// Draws the waveform of `input` with the cuts of its plan into the PNG file
// `png` at `size`; piece names as the dry run prints them. The file appears
// whole or not at all.
Failure writePlotFile(const QString &input, qint64 intervalSeconds, const FlacPlanOptions &options,
                      const QString &outputFolder, const QString &png, const QSize &size);

} // namespace tessaline
