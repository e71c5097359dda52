/*
 * Converts PEQ band values to and from the clipboard payload. encode turns each band into a map of
 * float values keyed by name and hands the list to BandMapsCodec. decode reads the maps back with
 * the same keys and checks every map before handing anything out. The Fc, Q and Boost ranges come
 * from the caller, and Gain is checked against the Boost range; one bad map refuses the whole
 * payload.
 */
#include "common/forms/peqbandsclipboard.h"

#include "common/forms/bandmapscodec.h"

#include <QSet>

namespace
{
const QString keyBandIndex = QStringLiteral("bandIndex");
const QString keyEnabled = QStringLiteral("enabled");
const QString keyFilter = QStringLiteral("filter");
const QString keyFc = QStringLiteral("fc");
const QString keyQ = QStringLiteral("q");
const QString keyBoost = QStringLiteral("boost");
const QString keyGain = QStringLiteral("gain");

// The boxes show two decimals, so a copied value may sit up to half a unit
// of the last decimal beyond a range end that has more.
constexpr float rangeSlack = 0.005f;

// An absent key passes here; its value then reads as 0 and is clamped later. With a range maximum
// of 20.0, 20.004 passes and 20.006 is refused.
bool inRange(const BandMap& map, const QString& key, const ParamRange& range)
{
    if (!map.contains(key))
        return true;
    const float value = map.value(key);
    return value >= range.minValue - rangeSlack && value <= range.maxValue + rangeSlack;
}
} // namespace

const QString PeqBandsClipboard::mimeType = QStringLiteral("kelvane/peq-bands");

QByteArray PeqBandsClipboard::encode(const QVector<PeqBandValues>& bands)
{
    QVector<BandMap> maps;
    for (const PeqBandValues& band : bands) {
        BandMap map;
        map.insert(keyBandIndex, float(band.band));
        map.insert(keyEnabled, band.enabled ? 1.0f : 0.0f);
        map.insert(keyFilter, float(band.type));
        map.insert(keyFc, band.fc);
        map.insert(keyQ, band.q);
        map.insert(keyBoost, band.boost);
        map.insert(keyGain, band.gain);
        maps.append(map);
    }
    return BandMapsCodec::write(maps);
}

bool PeqBandsClipboard::decode(const QByteArray& bytes, const ParamRange& fc, const ParamRange& q,
                               const ParamRange& boost, QVector<PeqBandValues>* bands)
{
    // Cleared first so that every refusal below leaves the output empty.
    bands->clear();
    QVector<BandMap> maps;
    if (!BandMapsCodec::read(bytes, maxBands, &maps))
        return false;

    QVector<PeqBandValues> result;
    QSet<int> seen;
    for (const BandMap& map : maps) {
        const float index = map.value(keyBandIndex, 0.0f);
        const float filter = map.value(keyFilter, 0.0f);
        const float enabled = map.value(keyEnabled, 0.0f);
        // Written as a negated acceptance so that NaN, which fails every comparison, is refused; a
        // fractional index such as 3.7 passes and is truncated to band 3 below.
        if (!(index >= 0.0f && index < float(maxBands)))
            return false;
        if (!(filter >= 0.0f && filter < 10.0f))
            return false;
        // Only an exact 0 or 1 is accepted.
        if (enabled != 0.0f && enabled != 1.0f)
            return false;
        if (!inRange(map, keyFc, fc) || !inRange(map, keyQ, q) || !inRange(map, keyBoost, boost) ||
            !inRange(map, keyGain, boost))
            return false;

        PeqBandValues band;
        band.band = int(index);
        band.type = FilterType(int(filter));
        // The clamp pulls values let through by the slack back onto the range ends.
        band.fc = fc.clamp(map.value(keyFc, 0.0f));
        band.q = q.clamp(map.value(keyQ, 0.0f));
        band.boost = boost.clamp(map.value(keyBoost, 0.0f));
        band.gain = boost.clamp(map.value(keyGain, 0.0f));
        band.enabled = enabled != 0.0f;
        // The duplicate check works on the truncated index, so maps with indexes 2.0 and 2.5 both
        // name band 2 and refuse the payload.
        if (seen.contains(band.band))
            return false;
        seen.insert(band.band);
        result.append(band);
    }
    *bands = result;
    return true;
}
