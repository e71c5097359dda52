#pragma once

#include "common/models/paramrange.h"
#include "common/models/tables.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The values of one PEQ band as they travel through the clipboard.
struct PeqBandValues
{
    int band = 0;
    FilterType type = FilterNone;
    float fc = 0.0f;
    float q = 0.0f;
    float boost = 0.0f;
    float gain = 0.0f;
    bool enabled = false;
};

// The clipboard format "kelvane/peq-bands": one map per band with the keys
// "bandIndex", "enabled", "filter", "fc", "q", "boost" and "gain".
class PeqBandsClipboard
{
public:
    static const QString mimeType;
    // Most bands a payload may carry; band indexes lie below it.
    static constexpr int maxBands = 1024;

    static QByteArray encode(const QVector<PeqBandValues>& bands);

    // Reads a payload written by encode (or by another program). A missing
    // key reads as 0; the values come back clamped into their ranges, as the
    // editor's boxes would show them (so a missing Fc reads as the lowest
    // Fc when 0 lies outside the range). The whole payload is refused, and bands left empty,
    // when it is malformed (see BandMapsCodec), when a band index or a
    // filter code is not a number below maxBands or 10, when two maps name
    // the same band, when "enabled" is neither 0 nor 1, or when a present
    // Fc, Q, Boost or Gain value lies outside its range (Gain takes the
    // Boost range), beyond half a unit of the boxes' second decimal.
    static bool decode(const QByteArray& bytes, const ParamRange& fc, const ParamRange& q,
                       const ParamRange& boost, QVector<PeqBandValues>* bands);
};
