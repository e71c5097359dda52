// The clipboard codecs of "kelvane/peq-bands" and "kelvane/xover-bands":
// exact bytes against hand-computed fixtures, and refusal of broken or
// hostile payloads.
#include "tests/common/forms/bandfixtures.h"
#include "common/forms/bandmapscodec.h"
#include "tests/common/forms/payloadbuilder.h"
#include "common/forms/peqbandsclipboard.h"
#include "common/forms/xoverbandsclipboard.h"
#include "tests/support/testprinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A ParamRange holding only the bounds that the decoders check values against.
ParamRange range(float lo, float hi)
{
    ParamRange r;
    r.minValue = lo;
    r.maxValue = hi;
    return r;
}

// Decoding limits for Fc, Q and boost. The tests below show that a 0 from a missing key is raised
// to the minimum, while explicit values outside the range are refused.
const ParamRange fcRange = range(20, 28000);
const ParamRange qRange = range(0.05f, 20);
const ParamRange boostRange = range(-96, 12);

} // namespace

TEST(PeqBandsClipboard, EncodesTheFixtureBytes)
{
    PeqBandValues band;
    band.band = 0;
    band.type = FilterPeaking;
    band.fc = 1000.0f;
    band.q = 0.5f;
    band.boost = -3.0f;
    band.gain = 0.0f;
    band.enabled = true;
    // Compared as hex text, so a failure shows both byte strings readably. The single band must
    // give the 4-byte count 1 followed by the fixture map.
    EXPECT_EQ(QString(PeqBandsClipboard::encode({band}).toHex()),
              QString((hex("00000001") + hex(peqBandFixture)).toHex()));
    // An empty list encodes to the count alone, which is four zero bytes.
    EXPECT_EQ(PeqBandsClipboard::encode({}).toHex(), QByteArray("00000000"));
    EXPECT_EQ(PeqBandsClipboard::mimeType, QStringLiteral("kelvane/peq-bands"));
}

TEST(PeqBandsClipboard, DecodesTheFixtureAndRoundTrips)
{
    QVector<PeqBandValues> bands;
    ASSERT_TRUE(PeqBandsClipboard::decode(hex("00000001") + hex(peqBandFixture), fcRange, qRange,
                                          boostRange, &bands));
    ASSERT_EQ(bands.size(), 1);
    EXPECT_EQ(bands[0].band, 0);
    EXPECT_EQ(bands[0].type, FilterPeaking);
    EXPECT_EQ(bands[0].fc, 1000.0f);
    EXPECT_EQ(bands[0].q, 0.5f);
    EXPECT_EQ(bands[0].boost, -3.0f);
    EXPECT_EQ(bands[0].gain, 0.0f);
    EXPECT_TRUE(bands[0].enabled);

    QVector<PeqBandValues> many;
    // Twelve bands chosen inside every range: fc runs from 20 to 1125.5, q from 0.05 to 11.05,
    // boost from -96 to -85 and gain from 12 down to 1, with filter types 1 to 9.
    for (int i = 0; i < 12; ++i)
        many.append({i, FilterType(1 + i % 9), 20.0f + 100.5f * i, 0.05f + i, -96.0f + i, 12.0f - i,
                     i % 2 == 0});
    QVector<PeqBandValues> back;
    ASSERT_TRUE(PeqBandsClipboard::decode(PeqBandsClipboard::encode(many), fcRange, qRange,
                                          boostRange, &back));
    ASSERT_EQ(back.size(), many.size());
    for (int i = 0; i < many.size(); ++i) {
        // Exact float comparison holds because each float widens exactly to a double and narrows
        // back to the same float.
        EXPECT_EQ(back[i].band, many[i].band);
        EXPECT_EQ(back[i].type, many[i].type);
        EXPECT_EQ(back[i].fc, many[i].fc);
        EXPECT_EQ(back[i].q, many[i].q);
        EXPECT_EQ(back[i].boost, many[i].boost);
        EXPECT_EQ(back[i].gain, many[i].gain);
        EXPECT_EQ(back[i].enabled, many[i].enabled);
    }
}

TEST(PeqBandsClipboard, MissingKeysReadAsZeroAndFilterTruncates)
{
    // One map with two entries and no bandIndex, q, boost, gain or enabled. The test expects the
    // fractional filter value 3.7 to give FilterHighShelf.
    const QByteArray bytes = PayloadBuilder().u32(1).u32(2).entry("filter", 3.7).entry("fc", 440).bytes();
    QVector<PeqBandValues> bands;
    ASSERT_TRUE(PeqBandsClipboard::decode(bytes, fcRange, qRange, boostRange, &bands));
    ASSERT_EQ(bands.size(), 1);
    EXPECT_EQ(bands[0].band, 0);
    EXPECT_EQ(bands[0].type, FilterHighShelf);
    EXPECT_EQ(bands[0].fc, 440.0f);
    EXPECT_EQ(bands[0].q, 0.05f); // 0, raised to the lowest Q as the box would
    EXPECT_EQ(bands[0].boost, 0.0f);
    EXPECT_FALSE(bands[0].enabled);
}

namespace
{
// A named payload, so a failing case says which one it is in the test message.
struct HostileCase
{
    const char* name;
    QByteArray bytes;
};

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

QByteArray peqMap(const QString& key, double value)
{
    // One band map with a single entry: count 1, entry count 1, then the key and the value.
    return PayloadBuilder().u32(1).u32(1).entry(key, value).bytes();
}

// Payloads under "kelvane/peq-bands" that must be refused as a whole.
QVector<HostileCase> peqHostileCases()
{
    const QByteArray good = hex(peqBandFixture);
    // Covers the count and length fields, trailing and duplicate data, and non-finite or
    // out-of-range numbers. "truncated value" takes the fixture plus its 4-byte count and keeps
    // only the fixture's length, which drops the last 4 bytes of the final double. "huge entry
    // count" claims entries that are not there. "duplicate band" gives two maps with band indices
    // 1 and 1.5.
    return {
        {"empty", QByteArray()},
        {"three bytes", hex("000000")},
        {"huge count, no data", hex("7FFFFFFF")},
        {"negative count", hex("FFFFFFFF")},
        {"count above the data", hex("00000002") + good},
        {"huge entry count", hex("00000001 10000000")},
        {"truncated value", (hex("00000001") + good).left(int(good.size()))},
        {"odd key length", PayloadBuilder().u32(1).u32(1).u32(3).raw("abc").f64(0).bytes()},
        {"null key", PayloadBuilder().u32(1).u32(1).u32(0xFFFFFFFF).f64(0).bytes()},
        {"key longer than data", PayloadBuilder().u32(1).u32(1).u32(0x7FFFFFFE).f64(0).bytes()},
        {"trailing byte", hex("00000001") + good + hex("00")},
        {"duplicate key", PayloadBuilder().u32(1).u32(2).entry("fc", 100).entry("fc", 200).bytes()},
        {"duplicate band", PayloadBuilder().u32(2).u32(1).entry("bandIndex", 1).u32(1).entry("bandIndex", 1.5).bytes()},
        {"NaN fc", peqMap("fc", notANumber)},
        {"infinite gain", peqMap("gain", -infinity)},
        {"beyond float", peqMap("q", 1e300)},
        {"NaN band index", peqMap("bandIndex", notANumber)},
        {"negative band index", peqMap("bandIndex", -1)},
        {"band index 1e9", peqMap("bandIndex", 1e9)},
        {"filter 10", peqMap("filter", 10)},
        {"filter -1", peqMap("filter", -1)},
        {"enabled 0.5", peqMap("enabled", 0.5)},
        {"fc above range", peqMap("fc", 100000)},
        {"fc below range", peqMap("fc", 1)},
        {"q above range", peqMap("q", 1000)},
        {"boost above range", peqMap("boost", 50)},
        {"gain below range", peqMap("gain", -200)},
    };
}
} // namespace

TEST(PeqBandsClipboard, RefusesHostilePayloads)
{
    for (const HostileCase& c : peqHostileCases()) {
        // The output starts with one band, so the check below can show that a refused payload
        // leaves it empty rather than untouched.
        QVector<PeqBandValues> bands = {PeqBandValues()};
        EXPECT_FALSE(PeqBandsClipboard::decode(c.bytes, fcRange, qRange, boostRange, &bands)) << c.name;
        EXPECT_TRUE(bands.isEmpty()) << c.name;
    }
}

TEST(BandMapsCodec, RefusesMoreMapsThanAllowed)
{
    // Five maps, each just an entry count of 0. The read succeeds when up to five maps are
    // allowed, and fails at a limit of four, which also clears the output.
    PayloadBuilder b;
    b.u32(5);
    for (int i = 0; i < 5; ++i)
        b.u32(0);
    QVector<BandMap> maps;
    EXPECT_TRUE(BandMapsCodec::read(b.bytes(), 5, &maps));
    EXPECT_EQ(maps.size(), 5);
    EXPECT_FALSE(BandMapsCodec::read(b.bytes(), 4, &maps));
    EXPECT_TRUE(maps.isEmpty());
}

TEST(XOverBandsClipboard, EncodesTheFixtureBytes)
{
    const QByteArray bytes = XOverBandsClipboard::encode(xoverFixtureBands());
    // Each map is a 4-byte entry count plus six entries, each made of a 4-byte length, the key's
    // UTF-16 bytes and an 8-byte double. The entries take 28 + 20 + 22 twice, which is 140, so
    // each map is 144 bytes, and 4 + 3 × 144 = 436.
    EXPECT_EQ(bytes.size(), 436);
    EXPECT_EQ(QString(bytes.toHex()), QString(xoverFixture().toHex()));
    EXPECT_EQ(XOverBandsClipboard::mimeType, QStringLiteral("kelvane/xover-bands"));
}

TEST(XOverBandsClipboard, DecodesTheFixture)
{
    XOverBandsClipboard::Bands bands;
    ASSERT_TRUE(XOverBandsClipboard::decode(xoverFixture(), fcRange, &bands));
    const XOverBandsClipboard::Bands expected = xoverFixtureBands();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].loEnabled, expected[i].loEnabled) << i;
        EXPECT_EQ(bands[i].hiEnabled, expected[i].hiEnabled) << i;
        EXPECT_EQ(bands[i].loFilter, expected[i].loFilter) << i;
        EXPECT_EQ(bands[i].hiFilter, expected[i].hiFilter) << i;
        EXPECT_EQ(bands[i].loFc, expected[i].loFc) << i;
        EXPECT_EQ(bands[i].hiFc, expected[i].hiFc) << i;
    }
}

TEST(XOverBandsClipboard, RefusesHostilePayloads)
{
    const QByteArray good = xoverFixture();
    auto withMap = [](const QByteArray& map) {
        // Three maps: the map under test first, then two empty ones, so only the first map can
        // cause a refusal.
        return PayloadBuilder().u32(3).raw(map).u32(0).u32(0).bytes();
    };
    // The decoder accepts exactly three maps, so two, four and zero are refused. "huge count" puts
    // 7FFFFFFF in place of the fixture's count of 3, and "truncated" drops one byte of the 436.
    const QVector<HostileCase> cases = {
        {"empty", QByteArray()},
        {"two maps", PayloadBuilder().u32(2).u32(0).u32(0).bytes()},
        {"four maps", PayloadBuilder().u32(4).u32(0).u32(0).u32(0).u32(0).bytes()},
        {"zero maps", hex("00000000")},
        {"huge count", hex("7FFFFFFF") + good.mid(4)},
        {"truncated", good.left(435)},
        {"trailing byte", good + hex("00")},
        {"NaN fc", withMap(PayloadBuilder().u32(1).entry("loFc", notANumber).bytes())},
        {"fc above range", withMap(PayloadBuilder().u32(1).entry("hiFc", 40000).bytes())},
        {"enable 2", withMap(PayloadBuilder().u32(1).entry("loEna", 2).bytes())},
        {"unknown filter code", withMap(PayloadBuilder().u32(1).entry("hiFilter", 0x15).bytes())},
        {"negative filter code", withMap(PayloadBuilder().u32(1).entry("loFilter", -17).bytes())},
        {"huge filter code", withMap(PayloadBuilder().u32(1).entry("loFilter", 3e9).bytes())},
    };
    for (const HostileCase& c : cases) {
        XOverBandsClipboard::Bands bands = xoverFixtureBands();
        EXPECT_FALSE(XOverBandsClipboard::decode(c.bytes, fcRange, &bands)) << c.name;
        // Unlike the PEQ decoder, a refused crossover payload leaves the output as it was, so the
        // fixture's mid-band hiFilter of 0x42 must survive every case.
        EXPECT_EQ(bands[1].hiFilter, 0x42) << c.name; // left as it was
    }
}

TEST(XOverBandsClipboard, MissingKeysReadAsZero)
{
    // Only the first map has an entry. The two empty maps still replace the other bands' values
    // with zeros, as bands[2].loFilter shows where the fixture held 0x31.
    const QByteArray bytes = PayloadBuilder().u32(3).u32(1).entry("hiFilter", 0x21).u32(0).u32(0).bytes();
    XOverBandsClipboard::Bands bands = xoverFixtureBands();
    ASSERT_TRUE(XOverBandsClipboard::decode(bytes, fcRange, &bands));
    EXPECT_EQ(bands[0].hiFilter, 0x21);
    EXPECT_EQ(bands[0].loFc, 20.0f); // 0, raised to the lowest Fc as the box would
    EXPECT_FALSE(bands[0].loEnabled);
    EXPECT_EQ(bands[2].loFilter, 0);
}
