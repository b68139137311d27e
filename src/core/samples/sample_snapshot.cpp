// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/samples/sample_snapshot.h"

#include "core/files/file_ops.h"
#include "core/list/file_list.h"
#include "core/list/folder_scan.h"
#include "core/services/platform_services.h"
#include "core/settings/data_paths.h"
#include "core/settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tessaline {

const char *const SnapshotKey = "ferntail";

namespace {

// Decoding a long list must not freeze the window: other commands may run
// between two bytes (rows they add come before the samples).
void letEventsThrough()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QByteArray walk(const QByteArray &input, const QByteArray &key, int sign)
{
    QByteArray output(input.size(), '\0');
    int j = 0;
    for (int i = 0; i < input.size(); ++i) {
        letEventsThrough();
        const int a = static_cast<unsigned char>(input.at(i));
        const int k = key.isEmpty() ? 0 : static_cast<unsigned char>(key.at(j));
        if (!key.isEmpty())
            j = (j + 1) % key.size();
        int c = a + sign * k;
        if (sign > 0 && c > 255)
            c -= 255;
        if (sign < 0 && c < 1)
            c += 255;
        output[i] = static_cast<char>(c);
    }
    return output;
}

} // namespace

QByteArray scrambleBytes(const QByteArray &plain, const QByteArray &key)
{
    return walk(plain, key, +1);
}

QByteArray unscrambleBytes(const QByteArray &scrambled, const QByteArray &key)
{
    return walk(scrambled, key, -1);
}

QString scrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(scrambleBytes(text.toUtf8(), key.toUtf8()));
}

QString unscrambleText(const QString &text, const QString &key)
{
    // Characters beyond Latin-1 cannot come from scrambleText; toLatin1 turns
    // a hand-edited one into "?", which yields a path that does not exist.
    return QString::fromUtf8(unscrambleBytes(text.toLatin1(), key.toUtf8()));
}

QString samplesFolder()
{
    const QString folder = dataPath(QStringLiteral("Samples"));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

QString sampleSnapshotText(const QString &folder)
{
    QString prefix = folder;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    QStringList paths;
    for (const QString &name : filesInFolder(folder, QStringLiteral("*.*")))
        paths << prefix + name;
    return paths.join(u'|');
}

Failure recordSampleSnapshot(SettingsStore &settings, const QString &folder)
{
    const QString plain = sampleSnapshotText(folder);
    return settings.setSampleSnapshot(scrambleText(plain, QString::fromLatin1(SnapshotKey)));
}

QStringList recordedSamples(const SettingsStore &settings)
{
    const QString plain =
        unscrambleText(settings.sampleSnapshot(), QString::fromLatin1(SnapshotKey));
    if (plain.isEmpty())
        return {};
    return plain.split(u'|');
}

void loadSampleFiles(FileList &list, const SettingsStore &settings, MessageBoxes &messages,
                     Browser &browser, const QString &folder)
{
    // Recorded paths are added exactly as recorded; a sample deleted since is
    // skipped without a word.
    for (const QString &path : recordedSamples(settings)) {
        if (fileExists(path) && !list.contains(path))
            list.add(path);
    }
    if (messages.question(QStringLiteral(
            "Would you like this software to open the folder where these sample files are "
            "stored (so that you can view them before working with them)?")) &&
        !browser.openFolder(QUrl::fromLocalFile(folder)))
        // Without a program that shows folders the user still learns where they are.
        messages.information(QStringLiteral("The folder could not be opened. The sample files "
                                            "are in:\r\n") +
                             folder);
}

} // namespace tessaline
