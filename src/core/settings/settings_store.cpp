#include "core/settings/settings_store.h"

#include "core/services/error_report.h"

#include <QSettings>

namespace tessaline {

namespace {
const QString Section = QStringLiteral("Tessaline");

QString keyPath(const QString &key)
{
    return Section + u'/' + key;
}

} // namespace

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"));
    const QVariant value = store.value(keyPath(key));
    return value.isValid() ? value.toString() : defaultValue;
}

QString SettingsStore::get(const QString &key, int defaultValue) const
{
    return get(key, QString::number(defaultValue));
}

void SettingsStore::save(const QString &key, const QString &value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vorundel"));
    store.setValue(keyPath(key), value);
    store.sync();
    if (store.status() != QSettings::NoError)
        throw StepError(QStringLiteral("Cannot write the settings file %1").arg(store.fileName()));
}

} // namespace tessaline
