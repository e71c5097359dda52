/*
 * Wraps one per-user INI QSettings store of strings. Each method passes its key straight to
 * QSettings, so keys follow the QSettings key rules.
 */
#include "common/models/devicesmeta.h"

DevicesMeta::DevicesMeta()
    : settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Halvern"),
               QStringLiteral("DevicesMeta"))
{
}

bool DevicesMeta::contains(const QString& key) const
{
    return settings.contains(key);
}

QString DevicesMeta::value(const QString& key) const
{
    // A missing key gives an invalid QVariant, and its toString is an empty string.
    return settings.value(key).toString();
}

void DevicesMeta::setValue(const QString& key, const QString& value)
{
    settings.setValue(key, value);
}

void DevicesMeta::remove(const QString& key)
{
    settings.remove(key);
}
