#pragma once

#include "common/models/paramrange.h"
#include "common/models/tables.h"

#include <QByteArray>
#include <QString>

#include <array>

// The values of one crossover band as they travel through the clipboard.
struct XOverBandValues
{
    bool loEnabled = false;
    bool hiEnabled = false;
    xoverFilterType loFilter = 0;
    xoverFilterType hiFilter = 0;
    float loFc = 0.0f;
    float hiFc = 0.0f;
};

// The clipboard format "kelvane/xover-bands": exactly three maps (Low, Mid,
// High) with the keys "loEna", "hiEna", "loFilter", "hiFilter", "loFc" and
// "hiFc".
class XOverBandsClipboard
{
public:
    static const QString mimeType;
    static constexpr int bandCount = 3;
    using Bands = std::array<XOverBandValues, bandCount>;

    static QByteArray encode(const Bands& bands);

    // Reads a payload written by encode (or by another program). A missing
    // key reads as 0; frequencies come back clamped into the range, as the
    // editor's boxes would show them. The whole payload is refused when it is malformed (see
    // BandMapsCodec), holds other than three maps, carries an enable value
    // other than 0 or 1, a filter code that is neither 0 nor a crossover
    // filter code (after truncation), or a present frequency outside the
    // range beyond half a unit of the boxes' second decimal.
    static bool decode(const QByteArray& bytes, const ParamRange& fc, Bands* bands);
};
