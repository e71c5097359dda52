/*
 * Serialises a device's name and address with QDataStream for drag and drop. Payloads are parsed
 * by hand with readString rather than QDataStream, so each length is checked against the bytes
 * present before any string is sized.
 */
#include "trellane/models/deviceinfo.h"

#include "trellane/models/dottedipv4.h"

#include <QDataStream>
#include <QIODevice>

const QString DeviceInfoMimeFormat = QStringLiteral("apptrln/device-info");

namespace
{
constexpr quint32 nullStringCount = 0xFFFFFFFFu;

// Reads one QString at offset, advancing it; false when the bytes do not
// hold a whole string.
bool readString(const QByteArray& bytes, int& offset, QString& out)
{
    if (bytes.size() - offset < 4)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    const quint32 count = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    offset += 4;
    if (count == nullStringCount) {
        out = QString();
        return true;
    }
    // An odd count cannot hold whole UTF-16 units, and a count past the end would read beyond the
    // buffer; for example, a count of 6 with 4 bytes left is refused.
    if (count % 2 != 0 || count > quint32(bytes.size() - offset))
        return false;
    const int units = int(count / 2);
    out.resize(units);
    for (int i = 0; i < units; ++i)
        out[i] = QChar(ushort((ushort(p[4 + 2 * i]) << 8) | p[5 + 2 * i]));
    offset += int(count);
    return true;
}
} // namespace

QByteArray encodeDeviceInfo(const DeviceInfo& info)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << info.name << info.address;
    return bytes;
}

std::optional<DeviceInfo> decodeDeviceInfo(const QByteArray& payload)
{
    if (payload.size() > deviceInfoMaxPayload)
        return std::nullopt;
    DeviceInfo info;
    int offset = 0;
    // The null marker gives a null name or address; a null address then fails the dotted IPv4
    // check, since it splits into one empty part.
    if (!readString(payload, offset, info.name) || !readString(payload, offset, info.address))
        return std::nullopt;
    if (offset != payload.size() || !tl::isDottedIPv4(info.address))
        return std::nullopt;
    return info;
}
