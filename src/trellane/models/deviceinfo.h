#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One discovered device as it travels from the discovered-devices list to a
// rack: the display name the scanner built and the address as dotted IPv4
// text.
struct DeviceInfo
{
    QString name;
    QString address;
};

// MIME format of the payload in drag and drop.
extern const QString DeviceInfoMimeFormat;

// Largest payload that decodeDeviceInfo takes, in bytes (a name of up to
// about 32000 characters).
constexpr int deviceInfoMaxPayload = 64 * 1024;

// The payload: the name, then the address, each written by QDataStream
// (default settings) as a QString: a 32-bit big-endian byte count, then the
// UTF-16 code units big-endian; a null string is the count 0xFFFFFFFF.
// Nothing precedes or follows the two strings. The same bytes key the rows
// of the discovered-devices list.
QByteArray encodeDeviceInfo(const DeviceInfo& info);

// Reads a payload. Drops come from any program, so everything is checked
// before it is used: a payload larger than deviceInfoMaxPayload, a byte
// count beyond the bytes present or odd, bytes that end early or follow the
// address, or an address that is not dotted IPv4 text gives no value.
std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray& payload);
