/*
 * Drives the ModelPreset reader and writer through in-memory QBuffer devices. Streams are put
 * together from record builders and PresetStream, loaded with loadFromFile, and written back with
 * save so the bytes can be compared. The tests check that a load followed by a save reproduces the
 * input exactly, that each model edit touches only its own four bytes, and that ChunkEnd ends
 * reading. They also check which headers of other sizes are accepted, and that damaged input or a
 * failing device gives false with the expected error lines. Reads are watched so that no size
 * field can make the reader ask for more than 4096 bytes at once.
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
// A buffer that remembers the largest single read the reader asked for.
class WatchedBuffer : public QBuffer
{
public:
    // Opening Unbuffered makes each read the reader issues reach readData with the reader's own
    // size; with QIODevice buffering the device would be read in QIODevice's own chunk sizes
    // instead.
    explicit WatchedBuffer(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Largest maxSize passed to readData since construction; stays zero when nothing was read.
    qint64 largestRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        largestRead = qMax(largestRead, maxSize);
        return QBuffer::readData(data, maxSize);
    }
};

// Loads bytes through a read-only QBuffer and returns loadFromFile's result unchanged, so each
// caller decides whether a failure is expected.
bool load(ModelPreset& preset, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return preset.loadFromFile(buffer);
}

// A failing save is recorded as a test failure, but whatever bytes were written are still returned
// for comparison.
QByteArray save(ModelPreset& preset)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(preset.save(buffer));
    return out;
}

// Overwrites bytes.size() bytes of the record starting offset bytes in and returns the same
// pointer; the caller must keep offset plus size inside the record.
template <typename Record>
Record* withBytes(Record* record, int offset, const QByteArray& bytes)
{
    std::memcpy(reinterpret_cast<char*>(record) + offset, bytes.constData(), bytes.size());
    return record;
}

// Smallest valid stream start: a 100-byte header named P for Device5817 with two inputs and two
// outputs.
QByteArray header()
{
    return PresetStream().add(createPresetHeader("P", Device5817, 2, 2, 0, 0, 0)).bytes();
}

// One 28-byte channel record.
QByteArray channel(const char* name = "In A", int id = 0)
{
    return PresetStream().add(createChannelRecord(name, id)).bytes();
}

// One 36-byte gain node with value 1.0.
QByteArray gainNode()
{
    return PresetStream().add(createNodeRecord("Gain", NodeGain, 1.0f)).bytes();
}

// A node record of the given type and size field with zero body bytes.
QByteArray nodeRecord(int32_t nodeType, int32_t size, int32_t count = 0, int bodyBytes = -1)
{
    // The record is bodyBytes long when given, else exactly size bytes, so the size field can
    // claim more or fewer bytes than are really present.
    QByteArray bytes(bodyBytes < 0 ? size : bodyBytes, '\0');
    NODE_HEAD head{};
    head.type = ChunkNode;
    head.size = size;
    std::strcpy(head.name, "N");
    head.nodeType = nodeType;
    const QByteArray record = QByteArray(reinterpret_cast<const char*>(&head), sizeof(head)) +
                              QByteArray(reinterpret_cast<const char*>(&count), sizeof(count));
    // Overlays NODE_HEAD and the count at the start, cut to the record length: a record of 34
    // bytes keeps only the first 34 bytes of head and count.
    bytes.replace(0, qMin(record.size(), bytes.size()), record.left(bytes.size()));
    return bytes;
}

// Every node type, carried bytes set everywhere they can be, so that a
// round trip proves nothing is lost or normalised.
QByteArray fullPreset()
{
    // Four inputs, six outputs and three distinct patterns in the header words, so a swapped or
    // dropped word shows up in the byte comparison.
    PRESET_HEADER* h = createPresetHeader("Full preset", DeviceK72V, 4, 6, 0xA1A2A3A4,
                                          0xB1B2B3B4, 0xC1C2C3C4);
    // The builder leaves these bytes at zero; setting them proves that header bytes the model does
    // not interpret are carried through.
    h->reserved9[0] = 0x5A;
    h->word96 = 0xD1D2D3D4;
    CHANNEL* in = createChannelRecord("Input 1", 0);
    std::memcpy(in->shortcut, "I1", 3);
    NODE* hidden = createNodeRecord("Delay", NodeDelay, 2.5f);
    // The lowest flag bit marks the node hidden (checked later as node 2 of Input 1); the set high
    // bits must come back unchanged.
    hidden->head.flags = 0xF0000001;
    NODE_PEQ* peq = createPEQRecord("PEQ", 3);
    // A PEQ record with 8 carried bytes after its last band.
    QByteArray peqBytes(reinterpret_cast<const char*>(peq), peq->head.size);
    std::free(peq);
    peqBytes.append("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // The size field must cover the appended bytes, or the reader would take them as the next
    // chunk's head.
    reinterpret_cast<NODE_PEQ*>(peqBytes.data())->head.size = peqBytes.size();
    LIMITER_EXT limiter{};
    // Head fields in order: chunk type, size of the whole struct, name, node type, and flags of
    // zero.
    limiter.head = {ChunkNode, sizeof(LIMITER_EXT), "LimExt", NodeLimiterExt, 0};
    for (int k = 0; k < 7; ++k)
        limiter.params[k] = -1.0f - k;
    // Eight marker bytes in the reserved area, which the model must write back untouched.
    std::memcpy(limiter.reserved60, "carried!", 8);
    QByteArray limiterBytes(reinterpret_cast<const char*>(&limiter), sizeof(limiter));

    // Layout: Input 1 (id 0) with six nodes, Input 2 (id 1) with none, Output 1 (id 32) with four
    // nodes, and Output 2 (id 33) with none; raw() inserts the hand-made PEQ and extended limiter
    // bytes as they are.
    return PresetStream()
        .add(h)
        .add(in)
        .add(createMixerRecord("Mixer", 0.0f, -6.0f, -12.0f, -96.0f))
        .add(createNodeRecord("Gain", NodeGain, -3.0f))
        .add(hidden)
        .add(createNodeRecord("Mute", NodeMute, 1.0f))
        .add(createNodeRecord("Polarity", NodePolarity, 0.0f))
        .raw(peqBytes)
        .add(createChannelRecord("Input 2", 1))
        .add(createChannelRecord("Output 1", 32))
        .add(createNodeRecord("Routing", NodeRouting, 0.0f))
        .add(createXOverRecord("XOver", 3))
        .add(createNodeRecord("Limiter", NodeLimiter, -10.0f))
        .raw(limiterBytes)
        .add(createChannelRecord("Output 2", 33))
        .bytes();
}
} // namespace

TEST(PresetCodec, RoundTripOfEveryNodeTypeIsByteExact)
{
    const QByteArray stream = fullPreset();
    ModelPreset preset;
    ASSERT_TRUE(load(preset, stream));
    // Input 1 holds mixer, gain, delay, mute, polarity and PEQ in stream order; Output 1 holds
    // routing, crossover, limiter and the extended limiter.
    ASSERT_EQ(preset.channels().size(), 4u);
    EXPECT_EQ(preset.channels()[0]->nodes().size(), 6u);
    EXPECT_TRUE(preset.channels()[1]->nodes().empty());
    EXPECT_EQ(preset.channels()[2]->id(), 32);
    EXPECT_EQ(preset.channels()[2]->nodes().size(), 4u);
    EXPECT_EQ(preset.name(), QStringLiteral("Full preset"));
    EXPECT_EQ(preset.deviceType(), DeviceK72V);
    EXPECT_EQ(preset.inputsCount(), 4);
    EXPECT_EQ(preset.outputsCount(), 6);
    // Index 2 is the delay, whose flags have the lowest bit set.
    EXPECT_TRUE(preset.channels()[0]->nodes()[2]->isHidden());
    // Byte equality also covers the reserved header bytes, the PEQ tail and the limiter's carried
    // bytes.
    EXPECT_EQ(save(preset), stream);
}

TEST(PresetCodec, EditsChangeOnlyTheirOwnBytes)
{
    const QByteArray stream = fullPreset();
    ModelPreset preset;
    ASSERT_TRUE(load(preset, stream));
    auto in = preset.channels()[0];
    auto out = preset.channels()[2];
    auto gain = std::static_pointer_cast<ModelNode>(in->nodeByType(NodeGain));
    auto peq = std::static_pointer_cast<ModelNodePEQ>(in->nodeByType(NodePEQ));
    auto routing = std::static_pointer_cast<ModelNode>(out->nodeByType(NodeRouting));
    auto limiter = std::static_pointer_cast<ModelNodeLimiterExt>(out->nodeByType(NodeLimiterExt));
    gain->setFloatValue(6.0f);
    peq->setBandParam(1, 3, 4.5f);
    routing->setIntValue(0x4);
    limiter->setParam(ExtLimRmsAttack, 500.0f);

    // Starts from the loaded stream and patches in only the four bytes each setter should change;
    // everything else must stay as read.
    QByteArray expected = stream;
    auto put = [&expected](int offset, const void* value) {
        expected.replace(offset, 4, QByteArray(static_cast<const char*>(value), 4));
    };
    const float six = 6.0f, boost = 4.5f, attack = 500.0f;
    const int32_t mask = 4;
    // Offsets follow the record sizes in fullPreset: header 100, channel 28 and mixer 116, so the
    // gain node starts at 100 + 28 + 116 = 244.
    const int inChannel = 100, mixer = inChannel + 28, gainAt = mixer + 116;
    // Gain, delay, mute and polarity are 36 bytes each, which puts the PEQ at 244 + 144 = 388.
    const int peqAt = gainAt + 36 * 4;
    // A plain node's value sits 32 bytes into its record.
    put(gainAt + 32, &six);
    // Band 1 starts 36 + 24 bytes into the PEQ; parameter 3 is the fourth four-byte slot, 12 bytes
    // into the band.
    put(peqAt + 36 + 24 + 12, &boost);
    // The PEQ head (36), three 24-byte bands, the 8 carried bytes and the 28-byte Input 2 channel
    // come to 144, so Output 1 is at 532 and routing is at 560.
    const int outChannel = peqAt + 36 + 3 * 24 + 8 + 28;
    const int routingAt = outChannel + 28;
    // After routing (36) come the crossover head (36), three 20-byte bands and the 36-byte
    // limiter: 560 + 168 = 728.
    const int limiterAt = routingAt + 36 + 36 + 3 * 20 + 36;
    put(routingAt + 32, &mask);
    // The extended limiter's parameters start 32 bytes in, four bytes each; the attack lands in
    // the sixth slot, 20 bytes further on.
    put(limiterAt + 32 + 4 * 5, &attack);
    EXPECT_EQ(save(preset), expected);
}

TEST(PresetCodec, ChunkEndStopsTheStreamAndWhatFollowsIsNotWritten)
{
    // Header, one channel and one node: the part that must be loaded and written back.
    const QByteArray kept = header() + channel() + gainNode();
    const QByteArray stream =
        kept + PresetStream().head(ChunkEnd, 8).bytes() + gainNode() + channel("Gone", 1) + "junk";
    ModelPreset preset;
    QBuffer buffer;
    buffer.setData(stream);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(preset.loadFromFile(buffer));
    EXPECT_EQ(buffer.pos(), kept.size()); // stands in front of the ChunkEnd
    ASSERT_EQ(preset.channels().size(), 1u);
    EXPECT_EQ(preset.channels()[0]->nodes().size(), 1u);
    // The written stream carries no end marker; it stops after the last node.
    EXPECT_EQ(save(preset), kept);
}

TEST(PresetCodec, HeaderOfAnotherSizeFillsOnlyTheRecord)
{
    // Longer: the extra bytes are skipped, the next chunk is read.
    QByteArray longer = header() + QByteArray(20, '\x77');
    // The 20 padding bytes are counted into the header's size field: 100 + 20 = 120.
    reinterpret_cast<PRESET_HEADER*>(longer.data())->size = 120;
    ModelPreset a;
    ASSERT_TRUE(load(a, longer + channel()));
    EXPECT_EQ(a.channels().size(), 1u);
    // The padding is dropped and the header is written back as the regular 100-byte record.
    EXPECT_EQ(save(a), header() + channel());

    // Shorter: the missing fields read as zero; the header written back is
    // a regular 100-byte record.
    QByteArray shorter = header().left(80);
    // A size field of 80 that matches the cut makes the reader take this as a complete short
    // header, not a truncated stream.
    reinterpret_cast<PRESET_HEADER*>(shorter.data())->size = 80;
    ModelPreset b;
    ASSERT_TRUE(load(b, shorter + channel()));
    // The counts lie past byte 80 and so read as zero, while the name in bytes 12 to 75 survives.
    EXPECT_EQ(b.inputsCount(), 0);
    EXPECT_EQ(b.outputsCount(), 0);
    EXPECT_EQ(b.name(), QStringLiteral("P"));
    const QByteArray written = save(b);
    // 100-byte header plus the 28-byte channel.
    EXPECT_EQ(written.size(), 100 + 28);
    EXPECT_EQ(reinterpret_cast<const PRESET_HEADER*>(written.constData())->size, 100);
    // Skipping the 8-byte chunk head leaves out the size field, which changed from 80 to 100.
    EXPECT_EQ(written.left(80).mid(8), shorter.mid(8));
    EXPECT_EQ(written.mid(80, 20), QByteArray(20, '\0'));
}

TEST(PresetCodec, DamagedStreamsFailWithTheirLogLines)
{
    const QByteArray h = header();
    const QByteArray ch = channel();
    QByteArray headerSize256 = h;
    reinterpret_cast<PRESET_HEADER*>(headerSize256.data())->size = 256;
    QByteArray headerSizeNegative = h;
    reinterpret_cast<PRESET_HEADER*>(headerSizeNegative.data())->size = -1;
    QByteArray headerSize5 = h;
    reinterpret_cast<PRESET_HEADER*>(headerSize5.data())->size = 5;
    // A channel cut to 27 bytes whose size field agrees: one short of the 28 the reader requires.
    QByteArray channel27 = ch.left(27);
    reinterpret_cast<CHANNEL*>(channel27.data())->size = 27;
    QByteArray channelHuge = ch;
    reinterpret_cast<CHANNEL*>(channelHuge.data())->size = 0x7FFFFFFF;
    // Ten bands are built, then cut to 36 + 9 * 24 = 252 bytes, so only nine bands remain for a
    // count of ten.
    const QByteArray peqBad = PresetStream().add(createPEQRecord("PEQ", 10)).bytes().left(36 + 24 * 9);
    QByteArray peqBadSized = peqBad;
    reinterpret_cast<NODE_PEQ*>(peqBadSized.data())->head.size = peqBad.size();

    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool result;
        QStringList lines;
    };
    // A node failure logs its own line, then this one, then the channel line, so reports run from
    // innermost to outermost.
    const QString nodeFailed = QStringLiteral("Failed to load node: N of channel: In A ");
    const QString channelFailed = QStringLiteral("Failed to read channel data ");
    // When a record is shorter than its size claims, the log shows how many bytes really arrived.
    // For example, a channel claiming 0x7FFFFFFF followed by a 36-byte node reports 28 + 36 = 64,
    // and a negative size reports 0.
    const Case cases[] = {
        {"empty", QByteArray(), false, {"Too few bytes for a chunk head: 0 "}},
        {"only a header", h, true, {}},
        {"short head", h.left(7), false, {"Too few bytes for a chunk head: 7 "}},
        {"first chunk not a header", ch + h, false,
         {"Invalid chunk type, should be 'ChunkHeader':  2 "}},
        {"header size 256", headerSize256, false, {"Invalid size of preset header: 256 "}},
        {"header size -1", headerSizeNegative, false, {"Invalid size of preset header: -1 "}},
        {"header smaller than its head", headerSize5, false,
         {"Preset header chunk smaller than its head: 5 "}},
        {"header cut", h.left(60), false, {"Short preset header. Expected 100 was read 60 "}},
        {"partial chunk head after the header", h + ch.left(5), false,
         {"Too few bytes for a chunk head: 5 "}},
        {"ChunkEnd after the header", h + PresetStream().head(ChunkEnd, 0).bytes(), true, {}},
        {"node where a channel belongs", h + gainNode(), false,
         {"Invalid chunk type, expected 'ChunkChannel':  3 "}},
        {"unknown chunk type", h + PresetStream().head(0xFFFFFFFF, 8).bytes(), false,
         {"Invalid chunk type, expected 'ChunkChannel':  -1 "}},
        {"channel of 27 bytes", h + channel27, false,
         {"Invalid CHANNEL chunk size. Expected  28 was read 27 ", channelFailed}},
        {"channel claiming 2 GB", h + channelHuge + gainNode(), false,
         {"Invalid CHANNEL chunk size. Expected  28 was read 64 ", channelFailed}},
        {"header chunk inside a channel", h + ch + h, false,
         {"Invalid chunk type inside Channel, expected 'ChunkNode' or 'ChunkChannel':  1 ",
          channelFailed}},
        {"partial chunk head inside a channel", h + ch + gainNode().left(6), false,
         {"Too few bytes for a chunk head: 6 ", channelFailed}},
        {"partial node head", h + ch + gainNode().left(20), false,
         {"Too few bytes for a node head: 20 ", channelFailed}},
        {"node type 10", h + ch + nodeRecord(10, 36), false,
         {"Invalid node type:  10 ", channelFailed}},
        {"node type 0", h + ch + nodeRecord(0, 36), false,
         {"Invalid node type:  0 ", channelFailed}},
        {"node type 13", h + ch + nodeRecord(13, 36), false,
         {"Invalid node type:  13 ", channelFailed}},
        {"gain node of 40 bytes", h + ch + nodeRecord(NodeGain, 40), false,
         {"Invalid node size. 40 instead of 36 ", nodeFailed, channelFailed}},
        {"extended limiter of 36 bytes", h + ch + nodeRecord(NodeLimiterExt, 36), false,
         {"Invalid node size. 36 instead of 68 ", nodeFailed, channelFailed}},
        {"gain node cut", h + ch + nodeRecord(NodeGain, 36, 0, 34), false,
         {"Invalid node chunk size. Expected  36 was read 34 ", nodeFailed, channelFailed}},
        {"extended limiter cut", h + ch + nodeRecord(NodeLimiterExt, 68, 0, 50), false,
         {"Invalid node chunk size. Expected  68 was read 50 ", nodeFailed, channelFailed}},
        {"PEQ count past its size", h + ch + peqBadSized, false,
         {"Invalid entries count. 10 for node size 252 ", "Failed to load node: PEQ of channel: In A ",
          channelFailed}},
        {"PEQ count negative", h + ch + nodeRecord(NodePEQ, 36, -1), false,
         {"Invalid entries count. -1 for node size 36 ", nodeFailed, channelFailed}},
        {"mixer smaller than its count", h + ch + nodeRecord(NodeMixer, 34, 0), false,
         {"Invalid node size. 34 below 36 ", nodeFailed, channelFailed}},
        {"crossover count past its size", h + ch + nodeRecord(NodeXOver, 36 + 19, 1), false,
         {"Invalid entries count. 1 for node size 55 ", nodeFailed, channelFailed}},
        {"crossover claiming 2 GB", h + ch + nodeRecord(NodeXOver, 0x7FFFFFFF, 1, 56), false,
         {"Invalid node chunk size. Expected  2147483647 was read 56 ", nodeFailed,
          channelFailed}},
        {"mixer with a negative size", h + ch + nodeRecord(NodeMixer, -36, 0, 36), false,
         {"Invalid node chunk size. Expected  -36 was read 0 ", nodeFailed, channelFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        ModelPreset preset;
        // A fresh WatchedBuffer for each case, so largestRead reflects only this input.
        WatchedBuffer buffer(c.bytes);
        EXPECT_EQ(preset.loadFromFile(buffer), c.result);
        EXPECT_EQ(capture.messages(), c.lines);
        // Every captured line must be at Error level, not only the first.
        for (Logger::LogLevel level : capture.levels())
            EXPECT_EQ(level, Logger::Error);
        // No read asks for more than a record or a small piece, whatever a
        // size field claims.
        EXPECT_LE(buffer.largestRead, 4096);
    }
}

TEST(PresetCodec, FailedReadKeepsTheChannelsReadBefore)
{
    LogCapture capture;
    ModelPreset preset;
    // Channel In B carries a 36-byte node record of type 11, which makes the load fail after In A
    // and its gain node were read.
    EXPECT_FALSE(load(preset, header() + channel("In A", 0) + gainNode() + channel("In B", 1) +
                                  nodeRecord(11, 36)));
    // In A stays in the model; In B, whose read failed, is not added.
    ASSERT_EQ(preset.channels().size(), 1u);
    EXPECT_EQ(preset.channels()[0]->name(), QStringLiteral("In A"));
}

TEST(PresetCodec, WriteFailuresAreReported)
{
    ModelPreset preset;
    ASSERT_TRUE(load(preset, fullPreset()));
    // Never opened, so the very first write, the header, already fails.
    QBuffer closed;
    {
        LogCapture capture;
        EXPECT_FALSE(preset.save(closed));
        ASSERT_FALSE(capture.messages().isEmpty());
        EXPECT_EQ(capture.messages().last(), QStringLiteral("Failed to write PRESET_HEADER "));
    }

    // A device that takes only so many bytes.
    class ShortBuffer : public QBuffer
    {
    public:
        explicit ShortBuffer(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

    protected:
        // Writes at most the remaining room. A write that only partly fits returns the shorter
        // count, and once the room is used up a non-empty write returns -1.
        qint64 writeData(const char* data, qint64 len) override
        {
            const qint64 n = qMin(len, m_room);
            m_room -= n;
            return n == 0 && len > 0 ? -1 : QBuffer::writeData(data, n);
        }

    private:
        qint64 m_room;
    };
    struct Case
    {
        qint64 room;
        QStringList lines;
    };
    // Room 50 cuts the 100-byte header, and 110 leaves 10 bytes for the 28-byte channel. 178 fits
    // header and channel but cuts the 116-byte mixer, which logs the node line before the channel
    // line.
    const Case cases[] = {
        {50, {"Failed to write PRESET_HEADER "}},
        {110, {"Failed to write channel data "}},
        {100 + 28 + 50, {"Failed to write node data ", "Failed to write channel data "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        LogCapture capture;
        ShortBuffer device(c.room);
        EXPECT_FALSE(preset.save(device));
        EXPECT_EQ(capture.messages(), c.lines);
    }
}
