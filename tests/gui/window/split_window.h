// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window with a split run: real engine, ffmpeg and MediaInfo; only the
// boxes, dialogs and the time box are stand-ins.

#include "audio_fixtures.h"
#include "main_window_fakes.h"

#include "core/list/file_list.h"
#include "gui/list/file_list_view.h"
#include "gui/window/main_window.h"
#include "gui/window/progress_bar.h"

#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace tessaline::test {

// Processes whose parent is this test: a tool left running after a run.
inline QStringList childProcesses()
{
    QStringList children;
    QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (proc.hasNext()) {
        QFile stat(proc.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == qint64(::getpid()))
            children << QString::fromUtf8(line.left(close + 1));
    }
    return children;
}

struct Window
{
    Fakes fakes;
    TimeBox time;
    MainWindow form{services(), noAppearanceFiles()};
    QStringList texts;
    QList<int> values;

    Window()
    {
        form.startUp();
        form.show();
        QObject::connect(form.progressBar, &ProgressBar::textChanged,
                         [this](const QString &text) { texts << text; });
        QObject::connect(form.progressBar, &QProgressBar::valueChanged,
                         [this](int value) { values << value; });
    }
    PlatformServices services()
    {
        PlatformServices s = fakes.services();
        s.input = &time;
        return s;
    }
    void add(const QString &path) { form.fileList()->add(path); }
    // Presses "Start Splitting" and waits for the run, which goes on in the
    // background, to end.
    void press()
    {
        QTest::mouseClick(form.splitButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isSplitting(), 60000);
    }
};

// An ffmpeg stand-in that starts its piece (a few bytes of it), leaves
// `marker`, and then takes its time: a run stopped meanwhile has a half-written
// piece to remove and a tool to end.
// The audio the window's run tests split: two short tones in `media` (whose
// listing a test checks) and, in `slow`, five minutes of noise that take a
// moment to cut (long enough to stop or close the window during it) and a WAV
// for the ffmpeg way.
inline bool makeSplitMedia(const QTemporaryDir &media, const QTemporaryDir &slow)
{
    return media.isValid() && slow.isValid() &&
           fixtures::makeTone(media.filePath("tone.flac"), 12) &&
           fixtures::makeTone(media.filePath("short.flac"), 3) &&
           fixtures::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=300:c=pink:a=0.3", "-ac", "2",
                             "-compression_level", "0", slow.filePath("noise.flac")}) &&
           fixtures::makeTone(slow.filePath("tone.wav"), 12);
}

inline bool writeSlowTool(const QString &tool, const QString &marker)
{
    QFile script(tool);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nfor a; do out=\"$a\"; done\n"
                 "printf 'RIFF half' > \"$out\"\n: > '" +
                 marker.toUtf8() + "'\nexec sleep 60\n");
    script.close();
    return QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace tessaline::test
