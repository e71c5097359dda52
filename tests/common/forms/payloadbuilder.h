/*
 * Accumulates bytes in one buffer. Every method appends and returns the builder, so calls chain in
 * the order the bytes should appear.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

// Writes clipboard payload bytes by hand, field by field, big-endian, so
// tests can build well-formed and broken payloads without QDataStream.
class PayloadBuilder
{
public:
    PayloadBuilder& u32(quint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char((v >> shift) & 0xFF));
        return *this;
    }
    PayloadBuilder& key(const QString& k)
    {
        // Writes the length in bytes, two per UTF-16 unit, then each unit high byte first: "fc"
        // gives 00000004 0066 0063.
        u32(quint32(k.size() * 2));
        for (QChar c : k) {
            m_bytes.append(char(c.unicode() >> 8));
            m_bytes.append(char(c.unicode() & 0xFF));
        }
        return *this;
    }
    PayloadBuilder& f64(double v)
    {
        quint64 bits = 0;
        // Copies the IEEE bit pattern and writes it most significant byte first, so 1.0 gives
        // 3FF0000000000000.
        std::memcpy(&bits, &v, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8)
            m_bytes.append(char((bits >> shift) & 0xFF));
        return *this;
    }
    PayloadBuilder& entry(const QString& k, double v) { return key(k).f64(v); }
    PayloadBuilder& raw(const QByteArray& b)
    {
        m_bytes.append(b);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
