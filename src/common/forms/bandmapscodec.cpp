/*
 * Turns a list of band maps into bytes and back. write lets QDataStream serialise the whole
 * vector, while read walks the same layout with Reader: a map count, then for each map an entry
 * count and its key and double pairs. Every announced count is first bounded by the bytes still
 * left, and the result is handed out only after the payload has been consumed exactly.
 */
#include "common/forms/bandmapscodec.h"

#include <QBuffer>
#include <QDataStream>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Big-endian cursor over the payload; every read checks what is left.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_left(bytes.size())
    {
    }

    int left() const { return m_left; }

    // Assembles the four bytes most significant first, so 00 00 01 02 gives 258; on a short read
    // the cursor does not move.
    bool readUInt32(quint32* value)
    {
        if (m_left < 4)
            return false;
        *value = (quint32(m_data[0]) << 24) | (quint32(m_data[1]) << 16) |
                 (quint32(m_data[2]) << 8) | quint32(m_data[3]);
        skip(4);
        return true;
    }

    bool readDouble(double* value)
    {
        if (m_left < 8)
            return false;
        // The eight bytes are gathered into an integer in big-endian order and then copied bit for
        // bit into the double, so the host's byte order does not matter.
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | m_data[i];
        skip(8);
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }

    // A QString: byte length (0xFFFFFFFF for a null string), then UTF-16BE.
    bool readKey(QString* key)
    {
        quint32 bytes = 0;
        if (!readUInt32(&bytes))
            return false;
        // A key such as "band" takes 8 bytes after its length word; lengths above 128 bytes, or
        // beyond what is left, are refused before resize allocates anything.
        if (bytes == 0xFFFFFFFFu || bytes % 2 != 0 ||
            bytes > quint32(BandMapsCodec::maxKeyLength) * 2 || bytes > quint32(m_left))
            return false;
        const int length = int(bytes / 2);
        key->resize(length);
        for (int i = 0; i < length; ++i)
            (*key)[i] = QChar(ushort((m_data[2 * i] << 8) | m_data[2 * i + 1]));
        skip(int(bytes));
        return true;
    }

private:
    void skip(int n)
    {
        m_data += n;
        m_left -= n;
    }

    const uchar* m_data;
    int m_left;
};

// Smallest encoding of one entry: an empty key and a value.
constexpr int minEntryBytes = 4 + 8;
} // namespace

QByteArray BandMapsCodec::write(const QVector<BandMap>& maps)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream << maps;
    return bytes;
}

bool BandMapsCodec::read(const QByteArray& bytes, int maxMaps, QVector<BandMap>* maps)
{
    maps->clear();
    Reader reader(bytes);
    quint32 count = 0;
    if (!reader.readUInt32(&count))
        return false;
    // Each map takes at least its own 4-byte entry count.
    if (count > quint32(maxMaps) || count > quint32(reader.left() / 4))
        return false;

    QVector<BandMap> result;
    for (quint32 m = 0; m < count; ++m) {
        quint32 entries = 0;
        if (!reader.readUInt32(&entries))
            return false;
        // At 12 bytes for the smallest entry, 30 bytes left allow at most 2 entries, so a forged
        // count cannot drive a long loop.
        if (entries > quint32(maxEntries) || entries > quint32(reader.left() / minEntryBytes))
            return false;
        BandMap map;
        for (quint32 e = 0; e < entries; ++e) {
            QString key;
            double value = 0.0;
            if (!reader.readKey(&key) || !reader.readDouble(&value))
                return false;
            if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
                return false;
            // A repeated key fails the whole read instead of overwriting the earlier value.
            if (map.contains(key))
                return false;
            map.insert(key, float(value));
        }
        result.append(map);
    }
    // Trailing bytes after the last map also make the payload malformed; maps is assigned only
    // after this check.
    if (reader.left() != 0)
        return false;
    *maps = result;
    return true;
}
