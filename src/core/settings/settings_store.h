#pragma once

#include <QString>

namespace tessaline {

// The few values the program remembers per user, as named texts under the
// application "Vorundel", section "Tessaline" (an INI file under
// $XDG_CONFIG_HOME). No cache: every get reads the file, every save writes it.
class SettingsStore
{
public:
    // Absent key -> defaultValue; a key holding "" -> "".
    QString get(const QString &key, const QString &defaultValue) const;
    QString get(const QString &key, int defaultValue) const;
    // Throws StepError when the settings file cannot be written.
    void save(const QString &key, const QString &value);
};

} // namespace tessaline
