// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/settings_store.h"

#include "core/settings/interval_menu.h"

#include <QSettings>

namespace tessaline {

namespace {
// Every key lives under this INI section, so the key "Text1" is read and written as
// "Tessaline/Text1".
const QString Section = QStringLiteral("Tessaline");

// The keys of the settings file. Older copies of the program read the same
// file, so these names stay as they are.
const QString IntervalIndexKey = QStringLiteral("Combo1");
const QString OutputFolderKey = QStringLiteral("Text1");
const QString LastFolderKey = QStringLiteral("LastFolder");
const QString LastOutputChoiceKey = QStringLiteral("LastFolderDot");
const QString LastFileFolderKey = QStringLiteral("LastFileFolder");
const QString ExtensionKey = QStringLiteral("Extension");
const QString LosslessCopyKey = QStringLiteral("LosslessCopy");
// Holds the text that recordSampleSnapshot scrambled, not a readable list of paths.
const QString SampleSnapshotKey = QStringLiteral("Snapshot");

QString keyPath(const QString &key)
{
    return Section + u'/' + key;
}

} // namespace

// Returned as text rather than a number, so a hand-edited value still reaches
// intervalIndexFromSetting, which reports it; an absent key gives "11".
QString SettingsStore::intervalIndex() const
{
    return get(IntervalIndexKey, DefaultIntervalIndex);
}

Failure SettingsStore::setIntervalIndex(int index)
{
    // Stored as decimal text, the form intervalIndexFromSetting reads back; -1 for no selection
    // survives the round trip.
    return save(IntervalIndexKey, QString::number(index));
}

QString SettingsStore::outputFolder(const QString &defaultFolder) const
{
    return get(OutputFolderKey, defaultFolder);
}

Failure SettingsStore::setOutputFolder(const QString &folder)
{
    return save(OutputFolderKey, folder);
}

QString SettingsStore::lastFolder() const
{
    return get(LastFolderKey, QString());
}

Failure SettingsStore::setLastFolder(const QString &folder)
{
    return save(LastFolderKey, folder);
}

Failure SettingsStore::setLastOutputChoice(const QString &folder)
{
    return save(LastOutputChoiceKey, folder);
}

QString SettingsStore::lastFileFolder() const
{
    return get(LastFileFolderKey, QString());
}

Failure SettingsStore::setLastFileFolder(const QString &folder)
{
    return save(LastFileFolderKey, folder);
}

QString SettingsStore::extension() const
{
    return get(ExtensionKey, QString());
}

Failure SettingsStore::setExtension(const QString &extension)
{
    return save(ExtensionKey, extension);
}

bool SettingsStore::losslessCopy() const
{
    // Only the exact text "1" counts as on; "true", "01" or an absent key (which gives "0") all
    // read as off.
    return get(LosslessCopyKey, 0) == QLatin1String("1");
}

Failure SettingsStore::setLosslessCopy(bool on)
{
    // Written only as "1" or "0", the two forms losslessCopy() tells apart.
    return save(LosslessCopyKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString SettingsStore::sampleSnapshot() const
{
    return get(SampleSnapshotKey, QString());
}

Failure SettingsStore::setSampleSnapshot(const QString &scrambled)
{
    return save(SampleSnapshotKey, scrambled);
}

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    // A new QSettings on each read; an absent key yields an invalid QVariant, which is how a
    // missing key is told apart from a stored "".
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"));
    const QVariant value = store.value(keyPath(key));
    return value.isValid() ? value.toString() : defaultValue;
}

QString SettingsStore::get(const QString &key, int defaultValue) const
{
    // The int default becomes its decimal text, so intervalIndex() answers "11" just as if that
    // had been stored.
    return get(key, QString::number(defaultValue));
}

Failure SettingsStore::save(const QString &key, const QString &value)
{
    // Opened with the same format, scope and application name as get, so reads and writes reach
    // the same file.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"));
    store.setValue(keyPath(key), value);
    // Flushing here makes status() show whether this write reached the file before the failure is
    // decided.
    store.sync();
    if (store.status() != QSettings::NoError)
        return Failure(FailureKind::Writing,
                       QStringLiteral("Cannot write the settings file %1").arg(store.fileName()));
    return Failure();
}

} // namespace tessaline
