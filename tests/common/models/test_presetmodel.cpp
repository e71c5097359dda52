/*
 * Exercises the model objects built from a loaded preset: the record builders, header and channel
 * text fields, node head flags and lookup, and the PEQ, crossover, mixer and extended limiter
 * accessors. PresetFixture wraps given node records in a header and one output channel, loads them
 * with loadFromFile, and exposes that channel and its nodes by index; saved() writes the whole
 * preset back. In the PEQ, crossover and mixer tests, valid indices change the expected fields.
 * Bad indices change no byte, return null or zero, and log one refusal line per call, getters
 * included.
 */
#include "tests/support/logcapture.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "common/models/modelpreset.h"
#include "tests/common/models/presetstream.h"
#include "tests/support/testprinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstring>

using namespace kl::models;

namespace
{
// A preset of one channel holding the given node records.
class PresetFixture : public ::testing::Test
{
protected:
    // A null header is replaced by a builder-made one. The stream is kept in m_stream because the
    // QBuffer below reads that array in place.
    void loadNodes(const QByteArray& nodes, PRESET_HEADER* header = nullptr)
    {
        m_stream = PresetStream()
                       .add(header ? header : createPresetHeader("P", Device5817, 2, 2, 0, 0, 0))
                       .add(createChannelRecord("Out 1", 32))
                       .raw(nodes)
                       .bytes();
        QBuffer buffer(&m_stream);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(m_preset.loadFromFile(buffer));
        ASSERT_EQ(m_preset.channels().size(), 1u);
    }
    // The single channel, Out 1 with id 32.
    ModelChannel& channel() { return *m_preset.channels()[0]; }
    template <typename Node>
    Node& node(int i)
    {
        // No type check: Node must match the record placed at index i.
        return *std::static_pointer_cast<Node>(channel().nodes().at(i));
    }
    QByteArray saved()
    {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(m_preset.save(buffer));
        return out;
    }

    QByteArray m_stream;
    ModelPreset m_preset;
};
} // namespace

TEST(PresetRecords, Builders)
{
    NODE_PEQ* one = createPEQRecord("PEQ", 1);
    // 36-byte head plus one 24-byte band.
    EXPECT_EQ(one->head.size, 60);
    // Band data follows the NODE_PEQ struct directly, so one + 1 points at band 0.
    EXPECT_EQ(reinterpret_cast<PEQ_BAND*>(one + 1)->fc, 225.0f);
    std::free(one);
    NODE_PEQ* none = createPEQRecord("PEQ", 0);
    EXPECT_EQ(none->head.size, 36);
    EXPECT_EQ(none->count, 0);
    std::free(none);
    NODE_PEQ* ten = createPEQRecord("PEQ", 10);
    // The expected value 225 + 3 * 17750 / 10 evaluates to 5550.
    EXPECT_EQ(reinterpret_cast<PEQ_BAND*>(ten + 1)[3].fc, 225.0f + 3 * 17750 / 10);
    EXPECT_EQ(reinterpret_cast<PEQ_BAND*>(ten + 1)[3].filterType, 1u);
    std::free(ten);

    // A count whose record the int32 size field cannot describe builds nothing.
    EXPECT_EQ(createPEQRecord("PEQ", 100000000), nullptr);
    EXPECT_EQ(createXOverRecord("X", INT32_MAX), nullptr);

    NODE_XOVER* xover = createXOverRecord("X", 4);
    const XOVER_BAND* band = reinterpret_cast<XOVER_BAND*>(xover + 1);
    // 36 + 4 * 20 = 116.
    EXPECT_EQ(xover->head.size, 36 + 4 * 20);
    // Band 0 starts at 20; the last band ends at 18000, and its lower edge equals band 1's upper
    // edge.
    EXPECT_EQ(band[0].loFc, 20.0f);
    EXPECT_EQ(band[1].hiFc, 1250.0f);
    EXPECT_EQ(band[3].loFc, 1250.0f);
    EXPECT_EQ(band[3].hiFc, 18000.0f);
    EXPECT_EQ(band[2].loFilterType, 0x11u);
    EXPECT_EQ(band[2].enableMask, 3u);
    std::free(xover);

    NODE_MIXER* mixer = createMixerRecord("Mix", 1, 2, 3, 4);
    // Four 20-byte inputs after the 36-byte head: 36 + 80 = 116.
    EXPECT_EQ(mixer->head.size, 116);
    EXPECT_EQ(reinterpret_cast<MIXER_INPUT*>(mixer + 1)[2].gain, 3.0f);
    std::free(mixer);

    PRESET_HEADER* header = createPresetHeader("H", -1, 2, 6, 7, 8, 9);
    EXPECT_EQ(header->size, 100);
    EXPECT_EQ(header->word76, 7u);
    EXPECT_EQ(header->word92, 9u);
    // The builder does not set word96, so it stays zero.
    EXPECT_EQ(header->word96, 0u);
    std::free(header);

    // A name too long for its field is cut on a character boundary and
    // keeps its NUL: eight two-byte characters in a 16-byte field leave seven.
    NODE* node = createNodeRecord("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4",
                                  NodeGain, 0);
    EXPECT_EQ(std::strlen(node->head.name), 14u);
    std::free(node);
}

TEST_F(PresetFixture, HeaderAndChannelTexts)
{
    // No name is given; the field is filled by hand below.
    PRESET_HEADER* header = createPresetHeader(nullptr, -1, 2, 6, 0, 0, 0);
    std::memset(header->name, 'n', 64);   // 64 bytes, no NUL
    std::memset(&header->word76, 'x', 4); // not part of the name
    loadNodes(QByteArray(), header);
    // Without a NUL the name takes all 64 bytes and stops before word76.
    EXPECT_EQ(m_preset.name(), QString(64, 'n'));
    EXPECT_EQ(m_preset.deviceType(), -1);
    // Only codes 0 and 2 have names here; 3 and -1 fall back to Unknown.
    EXPECT_EQ(ModelPreset::deviceTypeName(0), QStringLiteral("5817"));
    EXPECT_EQ(ModelPreset::deviceTypeName(2), QStringLiteral("K72V"));
    EXPECT_EQ(ModelPreset::deviceTypeName(3), QStringLiteral("Unknown"));
    EXPECT_EQ(ModelPreset::deviceTypeName(-1), QStringLiteral("Unknown"));

    // A stored name fills up to the whole field (no NUL then) and is cut
    // between characters.
    m_preset.setName(QString(70, 'a'));
    // 70 characters are cut to the 64-byte field, which then holds no NUL.
    EXPECT_EQ(m_preset.name(), QString(64, 'a'));
    EXPECT_EQ(saved().mid(12, 64), QByteArray(64, 'a'));
    m_preset.setName(QString(40, QChar(0x00E4)));
    // Each ä takes two UTF-8 bytes, so 32 fit in 64.
    EXPECT_EQ(m_preset.name(), QString(32, QChar(0x00E4)));
    m_preset.setName(QStringLiteral("a") + QString(40, QChar(0x00E4)));
    // 1 + 31 * 2 = 63 bytes; a 32nd ä would need 65, so one byte stays unused rather than a
    // character being split.
    EXPECT_EQ(m_preset.name(), QStringLiteral("a") + QString(31, QChar(0x00E4)));
    m_preset.setName(QStringLiteral("Live \u00e9t\u00e9"));
    EXPECT_EQ(m_preset.name(), QStringLiteral("Live \u00e9t\u00e9"));
    const QByteArray out = saved();
    // 'Live été' takes 10 UTF-8 bytes; the rest of the field, bytes 22 to 75, is zero-filled.
    EXPECT_EQ(out.mid(12 + 10, 64 - 10), QByteArray(64 - 10, '\0'));
    // word76 keeps the x bytes set before loading, so setName writes only inside the name field.
    EXPECT_EQ(out.mid(76, 4), QByteArray("xxxx"));

    channel().setShortcut(QStringLiteral("ABCDE"));
    // The 4-byte shortcut field keeps a NUL, which leaves room for three bytes.
    EXPECT_EQ(channel().shortcut(), QStringLiteral("ABC"));
    // The shortcut sits 20 bytes into the channel record, after the 100-byte header.
    EXPECT_EQ(saved().mid(100 + 20, 4), QByteArray("ABC\0", 4));
    channel().setShortcut(QStringLiteral("A\u00e9\u00e9"));
    // A takes 1 byte and é takes 2, so A é é would need 5 bytes; the second é is dropped.
    EXPECT_EQ(channel().shortcut(), QStringLiteral("A\u00e9"));
    channel().setShortcut(QString());
    // An empty shortcut clears all four bytes.
    EXPECT_EQ(saved().mid(100 + 20, 4), QByteArray(4, '\0'));
    EXPECT_EQ(channel().name(), QStringLiteral("Out 1"));
    EXPECT_EQ(channel().id(), 32);
}

TEST_F(PresetFixture, NodeHeadAndLookup)
{
    NODE* flagged = createNodeRecord("Gain A", NodeGain, 1.5f);
    flagged->head.flags = 3;
    loadNodes(PresetStream()
                  .add(flagged)
                  .add(createNodeRecord("Routing", NodeRouting, 0))
                  .add(createNodeRecord("Gain B", NodeGain, 2.5f))
                  .bytes());
    // nodeByType returns the first node of that type in channel order (Gain A, not Gain B); an
    // absent type gives nullptr.
    EXPECT_EQ(channel().nodeByType(NodeGain)->name(), QStringLiteral("Gain A"));
    EXPECT_EQ(channel().nodeByType(NodeMute), nullptr);
    ModelNodeBase& gain = *channel().nodes()[0];
    EXPECT_TRUE(gain.isHidden());
    // Clearing hidden clears only bit 0 of flags: 3 becomes 2, read back from byte 28 of the
    // serialized record.
    gain.setHidden(false);
    EXPECT_FALSE(gain.isHidden());
    uint32_t flags = 0;
    std::memcpy(&flags, gain.toByteArray().constData() + 28, 4);
    EXPECT_EQ(flags, 2u);
    EXPECT_EQ(gain.toByteArray().size(), 36);
    EXPECT_FLOAT_EQ(node<ModelNode>(0).floatValue(), 1.5f);
    node<ModelNode>(1).setIntValue(0x20);
    EXPECT_EQ(node<ModelNode>(1).intValue(), 0x20);
}

TEST_F(PresetFixture, PeqAccessorsAndIndexChecks)
{
    loadNodes(PresetStream().add(createPEQRecord("PEQ", 2)).bytes());
    ModelNodePEQ& peq = node<ModelNodePEQ>(0);
    ASSERT_EQ(peq.bandsCount(), 2);
    // Parameter index 1 is fc, 2 is q and 4 is gain.
    peq.setBandParam(1, 1, 1000.0f);
    peq.setBandParam(1, 2, 0.7f);
    peq.setBandParam(1, 4, -2.0f);
    peq.setBandFilterType(1, 6);
    peq.setBandEnabled(1, 1);
    EXPECT_EQ(peq.band(1)->fc, 1000.0f);
    EXPECT_EQ(peq.band(1)->q, 0.7f);
    EXPECT_EQ(peq.band(1)->gain, -2.0f);
    EXPECT_EQ(peq.band(1)->filterType, 6u);
    EXPECT_EQ(peq.isBandEnabled(1), 1);

    const QByteArray before = peq.toByteArray();
    // Parameter indices 0 and 5 are not settable and leave the bytes unchanged; the capture starts
    // only later.
    peq.setBandParam(0, 0, 5.0f);
    peq.setBandParam(0, 5, 5.0f);
    EXPECT_EQ(peq.toByteArray(), before);

    LogCapture capture;
    // Band indices -1, 2 and one far past the end are refused. Five calls per index gives 15
    // lines.
    for (int i : {-1, 2, 1000000}) {
        peq.setBandParam(i, 1, 5.0f);
        peq.setBandFilterType(i, 2);
        peq.setBandEnabled(i, 1);
        EXPECT_EQ(peq.band(i), nullptr);
        EXPECT_EQ(peq.isBandEnabled(i), 0);
    }
    EXPECT_EQ(peq.toByteArray(), before);
    // The PEQ is the last record, so the saved stream ends with its bytes.
    EXPECT_EQ(saved().right(before.size()), before);
    ASSERT_EQ(capture.messages().size(), 15);
    // Message 5, counting from 0, is the first call for index 2, after the five for -1.
    EXPECT_EQ(capture.messages().at(5), QStringLiteral("Refused PEQ band index 2 of 2 "));
}

TEST_F(PresetFixture, CrossoverAccessorsAndIndexChecks)
{
    loadNodes(PresetStream().add(createXOverRecord("XO", 3)).bytes());
    ModelNodeXOver& xover = node<ModelNodeXOver>(0);
    ASSERT_EQ(xover.bandsCount(), 3);
    // For filter types, edge 0 is the lower filter and edge 1 the upper; for frequencies, index 2
    // is loFc and index 3 is hiFc.
    xover.setBandFilterType(2, 0, 0x24);
    xover.setBandFilterType(2, 1, 0x41);
    xover.setBandFrequency(2, 2, 900.0f);
    xover.setBandFrequency(2, 3, 16000.0f);
    // XOverLowerEdgeOn sets enableMask to 2.
    xover.setBandEnabledMask(2, XOverLowerEdgeOn);
    const XOVER_BAND* band = xover.band(2);
    EXPECT_EQ(band->loFilterType, 0x24u);
    EXPECT_EQ(band->hiFilterType, 0x41u);
    EXPECT_EQ(band->loFc, 900.0f);
    EXPECT_EQ(band->hiFc, 16000.0f);
    EXPECT_EQ(band->enableMask, 2u);

    const QByteArray before = xover.toByteArray();
    // Edge 2 for a filter type, and 0 or 4 for a frequency, leave the record unchanged; the
    // capture starts afterwards, so these calls are not counted.
    xover.setBandFilterType(0, 2, 0x12);
    xover.setBandFrequency(0, 0, 5.0f);
    xover.setBandFrequency(0, 4, 5.0f);
    LogCapture capture;
    for (int i : {-1, 3}) {
        xover.setBandFilterType(i, 0, 0x12);
        xover.setBandFrequency(i, 2, 5.0f);
        xover.setBandEnabledMask(i, 0);
        EXPECT_EQ(xover.band(i), nullptr);
    }
    EXPECT_EQ(xover.toByteArray(), before);
    // Two bad indices times four calls gives 8 lines.
    ASSERT_EQ(capture.messages().size(), 8);
    EXPECT_EQ(capture.messages().at(0), QStringLiteral("Refused crossover band index -1 of 3 "));
}

TEST_F(PresetFixture, MixerAccessorsAndIndexChecks)
{
    NODE_MIXER* mixer = createMixerRecord("Mixer", 0, -6, -12, -18);
    // Writes 'Mic ä' as UTF-8 with its NUL, 4 + 2 + 1 = 7 bytes, into input 1.
    std::memcpy(reinterpret_cast<MIXER_INPUT*>(mixer + 1)[1].name, "Mic \xc3\xa4", 7);
    loadNodes(PresetStream().add(mixer).bytes());
    ModelNodeMixer& m = node<ModelNodeMixer>(0);
    ASSERT_EQ(m.inputsCount(), 4);
    EXPECT_EQ(m.inputName(1), QStringLiteral("Mic \u00e4"));
    EXPECT_EQ(m.inputGain(3), -18.0f);
    m.setInputGain(2, 3.0f);
    m.setInputMute(2, 1);
    EXPECT_EQ(m.input(2)->gain, 3.0f);
    EXPECT_EQ(m.inputMute(2), 1);

    const QByteArray before = m.toByteArray();
    LogCapture capture;
    for (int i : {-1, 4}) {
        m.setInputGain(i, 1.0f);
        m.setInputMute(i, 1);
        EXPECT_EQ(m.input(i), nullptr);
        EXPECT_EQ(m.inputGain(i), 0.0f);
        EXPECT_EQ(m.inputMute(i), 0);
        EXPECT_EQ(m.inputName(i), QString());
    }
    EXPECT_EQ(m.toByteArray(), before);
    // Six calls for each of two bad indices; message 6 is the first one for index 4.
    ASSERT_EQ(capture.messages().size(), 12);
    EXPECT_EQ(capture.messages().at(6), QStringLiteral("Refused mixer input index 4 of 4 "));
}

TEST_F(PresetFixture, ExtendedLimiterParameters)
{
    LIMITER_EXT limiter{};
    limiter.head = {ChunkNode, sizeof(LIMITER_EXT), "Lim", NodeLimiterExt, 0};
    // A raw value in slot 3, which the accessors refuse, to show that it is still carried.
    const float slot3 = 42.0f;
    std::memcpy(&limiter.params[3], &slot3, 4);
    loadNodes(QByteArray(reinterpret_cast<const char*>(&limiter), sizeof(limiter)));
    ModelNodeLimiterExt& lim = node<ModelNodeLimiterExt>(0);
    for (int k : {0, 1, 2, 4, 5, 6})
        lim.setParam(k, 10.0f * k + 1);
    for (int k : {0, 1, 2, 4, 5, 6})
        EXPECT_EQ(lim.param(k), 10.0f * k + 1);
    const QByteArray before = lim.toByteArray();
    for (int k : {-1, 3, 7})
        lim.setParam(k, 99.0f);
    // param reads 0 for slot 3 even though 42 is stored, and 0 for index 7.
    EXPECT_EQ(lim.param(3), 0.0f);
    EXPECT_EQ(lim.param(7), 0.0f);
    EXPECT_EQ(lim.toByteArray(), before);
    // Parameters start 32 bytes into the record, so slot 3 is at 32 + 12 = 44 and still holds 42.
    EXPECT_EQ(before.mid(44, 4), QByteArray(reinterpret_cast<const char*>(&slot3), 4));
}
