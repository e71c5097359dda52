#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// One band of a clipboard payload: parameter name to value.
using BandMap = QMap<QString, float>;

// The byte form shared by the band clipboard formats: a QDataStream (default
// settings: big-endian, floats written as 64-bit doubles) of a
// QVector<QMap<QString, float>>.
//
// Writing goes through QDataStream itself, so the bytes are exactly Qt's.
// Reading is done by hand: the payload comes from the clipboard, where any
// program can put any bytes under our format names, so every count and
// length is checked against the bytes that are actually there before it is
// used, and nothing is allocated from an announced count.
class BandMapsCodec
{
public:
    // Longest key accepted, in UTF-16 characters.
    static constexpr int maxKeyLength = 64;
    // Most entries accepted in one map.
    static constexpr int maxEntries = 64;

    static QByteArray write(const QVector<BandMap>& maps);

    // Reads at most maxMaps maps. Fails (and leaves maps empty) on a short
    // or over-long payload, a negative or oversized count, a null, odd-sized
    // or over-long key, a key that appears twice in one map, or a value that
    // is not finite or does not fit a float.
    static bool read(const QByteArray& bytes, int maxMaps, QVector<BandMap>* maps);
};
