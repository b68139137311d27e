// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the program finds its samples folder and what it would record
// there; the install test places it beside an installed program.
#include "core/samples/sample_snapshot.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = tessaline::samplesFolder();
    std::printf("%s\n%s\n", folder.toUtf8().constData(),
                tessaline::sampleSnapshotText(folder).toUtf8().constData());
    return 0;
}
