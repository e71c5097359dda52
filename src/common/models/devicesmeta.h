#pragma once

#include <QSettings>
#include <QString>

// The per-user store of the names the user gave to devices: one key per
// named device, the device's IPv4 address as dotted text, the name as value.
// Shared by both programs (organisation "Halvern", application "DevicesMeta").
class DevicesMeta
{
public:
    DevicesMeta();

    bool contains(const QString& key) const;
    // Empty when the key does not exist.
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    void remove(const QString& key);

private:
    QSettings settings;
};
