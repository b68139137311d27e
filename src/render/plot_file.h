// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/failure.h"

#include "core/flac/cut/flac_cut_types.h"

#include <QSize>
#include <QString>
#include <atomic>

namespace tessaline {

// Why no picture may be written at `png`: a file, folder or link of that name
// is there already (Exists). Asked before the audio is read; the picture
// still gets its name without replacing anything.
Failure plotPathRefusal(const QString &png);

// Draws the waveform of `input` with the cuts of its plan into the PNG file
// `png` at `size`; piece names as the dry run prints them. The file appears
// whole or not at all, and never in place of another.
Failure writePlotFile(const QString &input, qint64 intervalSeconds, const FlacPlanOptions &options,
                      const QString &outputFolder, const QString &png, const QSize &size,
                      const std::atomic<bool> *stop = nullptr);

} // namespace tessaline
