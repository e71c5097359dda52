/*
 * Converts the three crossover bands to and from maps for the clipboard. encode writes every field
 * of each band as a float under a fixed key and hands the maps to BandMapsCodec. decode reads the
 * maps back and checks each field with the helpers below. The caller's bands are filled only when
 * all three bands pass.
 */
#include "common/forms/xoverbandsclipboard.h"

#include "common/forms/bandmapscodec.h"

namespace
{
const QString keyLoEna = QStringLiteral("loEna");
const QString keyHiEna = QStringLiteral("hiEna");
const QString keyLoFilter = QStringLiteral("loFilter");
const QString keyHiFilter = QStringLiteral("hiFilter");
const QString keyLoFc = QStringLiteral("loFc");
const QString keyHiFc = QStringLiteral("hiFc");

// The boxes show two decimals, so a copied value may sit up to half a unit
// of the last decimal beyond a range end that has more.
constexpr float rangeSlack = 0.005f;

// Only exactly 0 or 1 is accepted, and a missing key reads as 0, meaning disabled. Example: 0.5 is
// refused, while 1.0 gives true.
bool readEnable(const BandMap& map, const QString& key, bool* enabled)
{
    const float value = map.value(key, 0.0f);
    if (value != 0.0f && value != 1.0f)
        return false;
    *enabled = value != 0.0f;
    return true;
}

// Values in [0, 256) are truncated, so 3.9 becomes 3. A nonzero result must have a name in
// xoverFilterTypeNames, while 0 passes unchecked.
bool readFilter(const BandMap& map, const QString& key, xoverFilterType* code)
{
    const float value = map.value(key, 0.0f);
    if (!(value >= 0.0f && value < 256.0f))
        return false;
    const int truncated = int(value);
    if (truncated != 0 && nameOfCode(xoverFilterTypeNames, truncated).isEmpty())
        return false;
    *code = truncated;
    return true;
}

// The range test applies only when the key is present; a missing key reads as 0 and is then
// clamped. With a range of 20..20000, 19.996 passes the slack and comes back as 20, while 19.99 is
// refused.
bool readFc(const BandMap& map, const QString& key, const ParamRange& range, float* fc)
{
    const float value = map.value(key, 0.0f);
    if (map.contains(key) && !(value >= range.minValue - rangeSlack && value <= range.maxValue + rangeSlack))
        return false;
    *fc = range.clamp(value);
    return true;
}
} // namespace

const QString XOverBandsClipboard::mimeType = QStringLiteral("kelvane/xover-bands");

QByteArray XOverBandsClipboard::encode(const Bands& bands)
{
    QVector<BandMap> maps;
    for (const XOverBandValues& band : bands) {
        BandMap map;
        map.insert(keyLoEna, band.loEnabled ? 1.0f : 0.0f);
        map.insert(keyHiEna, band.hiEnabled ? 1.0f : 0.0f);
        map.insert(keyLoFilter, float(band.loFilter));
        map.insert(keyHiFilter, float(band.hiFilter));
        map.insert(keyLoFc, band.loFc);
        map.insert(keyHiFc, band.hiFc);
        maps.append(map);
    }
    return BandMapsCodec::write(maps);
}

bool XOverBandsClipboard::decode(const QByteArray& bytes, const ParamRange& fc, Bands* bands)
{
    QVector<BandMap> maps;
    if (!BandMapsCodec::read(bytes, bandCount, &maps) || maps.size() != bandCount)
        return false;

    // Filled in a local copy, so a refusal part way through leaves the caller's bands untouched.
    Bands result;
    for (int i = 0; i < bandCount; ++i) {
        const BandMap& map = maps.at(i);
        XOverBandValues& band = result[size_t(i)];
        if (!readEnable(map, keyLoEna, &band.loEnabled) || !readEnable(map, keyHiEna, &band.hiEnabled) ||
            !readFilter(map, keyLoFilter, &band.loFilter) ||
            !readFilter(map, keyHiFilter, &band.hiFilter) || !readFc(map, keyLoFc, fc, &band.loFc) ||
            !readFc(map, keyHiFc, fc, &band.hiFc))
            return false;
    }
    *bands = result;
    return true;
}
