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

const QString SnapshotSetting = QStringLiteral("Snapshot");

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

QByteArray ScrambleBytes(const QByteArray &plain, const QByteArray &key)
{
    return walk(plain, key, +1);
}

QByteArray UnscrambleBytes(const QByteArray &scrambled, const QByteArray &key)
{
    return walk(scrambled, key, -1);
}

QString ScrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(ScrambleBytes(text.toUtf8(), key.toUtf8()));
}

QString UnscrambleText(const QString &text, const QString &key)
{
    // Characters beyond Latin-1 cannot come from ScrambleText; toLatin1 turns
    // a hand-edited one into "?", which yields a path that does not exist.
    return QString::fromUtf8(UnscrambleBytes(text.toLatin1(), key.toUtf8()));
}

QString SamplesFolder()
{
    const QString folder = dataPath(QStringLiteral("Samples"));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

QString SampleSnapshotText(const QString &samplesFolder)
{
    QString prefix = samplesFolder;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    QStringList paths;
    for (const QString &name : FilesInFolder(samplesFolder, QStringLiteral("*.*")))
        paths << prefix + name;
    return paths.join(u'|');
}

void RecordSampleSnapshot(SettingsStore &settings, const QString &samplesFolder)
{
    const QString plain = SampleSnapshotText(samplesFolder);
    settings.save(SnapshotSetting, ScrambleText(plain, QString::fromLatin1(SnapshotKey)));
}

QStringList RecordedSamples(const SettingsStore &settings)
{
    const QString plain =
        UnscrambleText(settings.get(SnapshotSetting, QString()), QString::fromLatin1(SnapshotKey));
    if (plain.isEmpty())
        return {};
    return plain.split(u'|');
}

void LoadSampleFiles(FileList &list, const SettingsStore &settings, MessageBoxes &messages,
                     Browser &browser, const QString &samplesFolder)
{
    // Recorded paths are added exactly as recorded; a sample deleted since is
    // skipped without a word.
    for (const QString &path : RecordedSamples(settings)) {
        if (FileExists(path) && !list.contains(path))
            list.add(path);
    }
    if (messages.question(QStringLiteral(
            "Would you like this software to open the folder where these sample files are "
            "stored (so that you can view them before working with them)?")) &&
        !browser.openFolder(QUrl::fromLocalFile(samplesFolder)))
        // Without a program that shows folders the user still learns where they are.
        messages.information(QStringLiteral("The folder could not be opened. The sample files "
                                            "are in:\r\n") +
                             samplesFolder);
}

} // namespace tessaline
