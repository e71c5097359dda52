// The simulated device keeps what it is told: set-parameter writes change
// the preset it runs, an upload returns them, and store and load work on
// that preset. Driven over loopback with the programs' own packets and
// block reader; what comes back is read through the programs' preset model.

#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "common/models/modelpreset.h"
#include "common/models/utilities.h"
#include "common/parts/binaryuploader.h"
#include "common/parts/commanddatapacket.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/commandsimplepacket.h"
#include "common/parts/packetheader.h"
#include "tests/common/models/presetstream.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/testprinters.h"

#include <QBuffer>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;
using kl::models::ModelChannel;
using kl::models::ModelPreset;

// The fixture stores its output channel under this id, and every output case addresses it.
constexpr int OUT_1 = ModelChannel::FIRST_OUTPUT_ID;

// The record comes from calloc, so every field not set below starts as zero.
LIMITER_EXT* limiterExtRecord(const std::array<float, 7>& params)
{
    auto* record = static_cast<LIMITER_EXT*>(std::calloc(1, sizeof(LIMITER_EXT)));
    record->head.type = ChunkNode;
    record->head.size = sizeof(LIMITER_EXT);
    storeFixedText(record->head.name, sizeof(record->head.name), QByteArray("Limiter"));
    record->head.nodeType = NodeLimiterExt;
    // The seven values go in order, value k into params[k], which is the slot the cases address by
    // ExtLimRmsAttack and ExtLimUnused.
    for (std::size_t k = 0; k < params.size(); ++k)
        record->params[k] = params[k];
    return record;
}

// An input with a mixer of two inputs and a first output with every node
// that takes parameters, each value unlike what the cases write.
Bytes fixturePreset()
{
    // The initializers follow the band structs' field order. In the cases, PEQ parameter 0 is the
    // filter type, 1 is fc, 3 is boost and 5 is enabled. Each value differs from what the cases
    // write, for example band 1 fc is 1800 here against 1234.5 written.
    const std::vector<PEQ_BAND> peq = {{1, 63.0f, 3.0f, -5.0f, 0.0f, 1}, {1, 1800.0f, 1.2f, 2.5f, 0.0f, 1}};
    const std::vector<XOVER_BAND> xover = {{1, 80.0f, 2, 120.0f, XOverUpperEdgeOn},
                                           {1, 500.0f, 1, 5000.0f, XOverLowerEdgeOn}};
    // Each record follows the channel record before it. The mixer belongs to input 0, which has no
    // other node, and the nodes from routing to polarity belong to OUT_1.
    const QByteArray bytes =
        PresetStream()
            .add(createPresetHeader("Fixture", DeviceM3xV, 1, 1, 0, 0, 0))
            .add(createChannelRecord("In A", 0))
            .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                          {mixerInput("Analog 1", -1.0f), mixerInput("Analog 2", -3.5f, true)}))
            .add(createChannelRecord("Out 1", OUT_1))
            .add(createNodeRecord("Routing", NodeRouting, 0.0f))
            .add(createNodeRecord("Gain", NodeGain, -6.0f))
            .raw(entriesNode("PEQ", NodePEQ, peq))
            .raw(entriesNode("XOver", NodeXOver, xover))
            .add(createNodeRecord("Delay", NodeDelay, 1.5f))
            .add(limiterExtRecord({-3.0f, 10.0f, 200.0f, 0.0f, -6.0f, 20.0f, 300.0f}))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createNodeRecord("Polarity", NodePolarity, 0.0f))
            .bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The whole file is read as raw bytes. If it cannot be opened the result is empty, and the test
// then fails on its check of more than 100 bytes.
Bytes demoPreset()
{
    std::ifstream in(DEMO_PRESET_PATH, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes go through the model's own loader over an in-memory buffer. The result is null when
// loadFromFile fails, so every caller asserts on it before use.
std::unique_ptr<ModelPreset> parsed(const Bytes& bytes)
{
    QByteArray data = toByteArray(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    auto preset = std::make_unique<ModelPreset>();
    if (!preset->loadFromFile(buffer))
        return nullptr;
    return preset;
}

// Returns the named node of the first channel with that id. The result is null when no channel
// matches, and also when the node is not of class Node, because of dynamic_pointer_cast.
template <typename Node>
std::shared_ptr<Node> node(ModelPreset& preset, int channelId, int nodeType)
{
    for (const auto& channel : preset.channels())
        if (channel->id() == channelId)
            return std::dynamic_pointer_cast<Node>(channel->nodeByType(nodeType));
    return nullptr;
}

// The value is encoded by CommandSetParameter itself, so the tests send the same bits the programs
// send for a float.
uint32_t floatBits(float value)
{
    return CommandSetParameter(0, value).valueBits();
}

class RunningPresetTest : public LinkFixture
{
protected:
    void SetUp() override { startLink(); }

    // An ASSERT failure here only returns from send. The calling test then goes on to its upload.
    void send(uint32_t address, uint32_t valueBits)
    {
        const CommandSetParameter command(address, valueBits);
        ASSERT_TRUE(comm->sendCommand(&command));
    }

    // Reads a block as the programs do; the device handles it after every
    // packet sent before.
    Bytes read(uint32_t code)
    {
        // The reader is the one the programs use. Its receivedSize is kept, because the store test
        // checks it after a list read.
        kl::parts::BinaryUploader reader(code, comm.get(), comm->udpServer(), 3, REPLY_WITHIN_MS);
        EXPECT_TRUE(reader.uploadData());
        lastReceivedSize = reader.receivedSize();
        return Bytes(reader.data().begin(), reader.data().end());
    }
    Bytes upload() { return read(SYS_COMMAND_UPLOAD_PRESET); }
    QStringList presetNames() { return namesFromBlock(toByteArray(read(SYS_COMMAND_PRESETS_LIST))); }

    uint32_t lastReceivedSize = 0;
};

}  // namespace

// Each case starts the device from the fixture, sends one write and uploads the result. The upload
// is parsed and read through the case's own lambda.
TEST_F(RunningPresetTest, EachKindOfWriteIsInTheUploadedPreset)
{
    const Bytes original = fixturePreset();
    using Read = std::function<double(ModelPreset&)>;
    // These return reader lambdas rather than nodes. The case lambdas call them only when a parsed
    // preset is at hand.
    const auto peqBand = [](int band) {
        return [band](ModelPreset& p) { return node<kl::models::ModelNodePEQ>(p, OUT_1, NodePEQ)->band(band); };
    };
    const auto xoverBand = [](int band) {
        return [band](ModelPreset& p) { return node<kl::models::ModelNodeXOver>(p, OUT_1, NodeXOver)->band(band); };
    };
    const auto mixer = [](ModelPreset& p) { return node<kl::models::ModelNodeMixer>(p, 0, NodeMixer); };
    const auto single = [](int type) {
        return [type](ModelPreset& p) { return node<kl::models::ModelNode>(p, OUT_1, type); };
    };
    struct Case
    {
        const char* name;
        uint32_t address;
        uint32_t valueBits;
        Read read;  // the field the write goes to
        double expected;
    };
    // The routing mask is compared as an int of its raw bits: 0x80000005 read as int32 is
    // -2147483643. A float conversion of the bits would not match. The two mixer-mute cases differ
    // in encoding: one sends float 1.0, the other the plain integer 1, and both must read as
    // muted.
    const Case cases[] = {
        {"output gain", makeParameterAddress(1, OUT_1, NodeGain, 0, 0), floatBits(-2.0f),
         [&](ModelPreset& p) { return single(NodeGain)(p)->floatValue(); }, -2.0},
        {"output mute", makeParameterAddress(1, OUT_1, NodeMute, 0, 0), floatBits(1.0f),
         [&](ModelPreset& p) { return single(NodeMute)(p)->floatValue(); }, 1.0},
        {"routing mask, the bits themselves", makeParameterAddress(1, OUT_1, NodeRouting, 0, 0), 0x80000005u,
         [&](ModelPreset& p) { return single(NodeRouting)(p)->intValue(); }, double(int32_t(0x80000005u))},
        {"PEQ band fc", makeParameterAddress(1, OUT_1, NodePEQ, 1, 1), floatBits(1234.5f),
         [&](ModelPreset& p) { return peqBand(1)(p)->fc; }, 1234.5},
        {"PEQ band boost", makeParameterAddress(1, OUT_1, NodePEQ, 0, 3), floatBits(4.5f),
         [&](ModelPreset& p) { return peqBand(0)(p)->boost; }, 4.5},
        {"PEQ band filter type, sent as a float", makeParameterAddress(1, OUT_1, NodePEQ, 1, 0), floatBits(4.0f),
         [&](ModelPreset& p) { return peqBand(1)(p)->filterType; }, 4.0},
        {"PEQ band switched off", makeParameterAddress(1, OUT_1, NodePEQ, 0, 5), floatBits(0.0f),
         [&](ModelPreset& p) { return peqBand(0)(p)->enabled; }, 0.0},
        {"crossover upper edge frequency", makeParameterAddress(1, OUT_1, NodeXOver, 1, 3), floatBits(2500.0f),
         [&](ModelPreset& p) { return xoverBand(1)(p)->hiFc; }, 2500.0},
        {"crossover lower edge filter type", makeParameterAddress(1, OUT_1, NodeXOver, 0, 0), floatBits(3.0f),
         [&](ModelPreset& p) { return xoverBand(0)(p)->loFilterType; }, 3.0},
        {"crossover enable mask", makeParameterAddress(1, OUT_1, NodeXOver, 1, 4), floatBits(3.0f),
         [&](ModelPreset& p) { return xoverBand(1)(p)->enableMask; }, 3.0},
        {"mixer input gain", makeParameterAddress(1, 0, NodeMixer, 1, 0), floatBits(-7.5f),
         [&](ModelPreset& p) { return mixer(p)->inputGain(1); }, -7.5},
        {"mixer input mute as voxtrel sends it", makeParameterAddress(1, 0, NodeMixer, 0, 1), floatBits(1.0f),
         [&](ModelPreset& p) { return mixer(p)->inputMute(0); }, 1.0},
        {"mixer input mute as trellane sends it", makeParameterAddress(1, 0, NodeMixer, 0, 1), 1u,
         [&](ModelPreset& p) { return mixer(p)->inputMute(0); }, 1.0},
        {"mixer input unmuted as trellane sends it", makeParameterAddress(1, 0, NodeMixer, 1, 1), 0u,
         [&](ModelPreset& p) { return mixer(p)->inputMute(1); }, 0.0},
        {"extended limiter RMS attack", makeParameterAddress(1, OUT_1, NodeLimiterExt, 0, ExtLimRmsAttack),
         floatBits(12.0f),
         [&](ModelPreset& p) {
             return node<kl::models::ModelNodeLimiterExt>(p, OUT_1, NodeLimiterExt)->param(ExtLimRmsAttack);
         },
         12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the preset in each case keeps an earlier case's write out of the next upload.
        device->setCurrentPreset(original);
        const auto before = parsed(original);
        ASSERT_TRUE(before);
        // Without this guard, a case whose expected value the fixture already held would pass even
        // if the write did nothing.
        ASSERT_NE(c.read(*before), c.expected) << "the fixture already holds the value";
        send(c.address, c.valueBits);
        const Bytes uploaded = upload();
        // A write changes a value in place, so the upload keeps the fixture's length.
        EXPECT_EQ(uploaded.size(), original.size());
        const auto after = parsed(uploaded);
        ASSERT_TRUE(after);
        EXPECT_EQ(c.read(*after), c.expected);
        // The device still records the write as it arrived.
        ASSERT_TRUE(device->stats().lastParameter);
        EXPECT_EQ(device->stats().lastParameter->address, c.address);
        EXPECT_EQ(device->stats().refusedParameters, 0);
        // Clearing the stats gives the next case its own lastParameter and a refused count that
        // starts at 0.
        device->resetStats();
    }
}

// Writing back the value a field already holds still takes the full path through the model. The
// uploaded preset must equal the served bytes exactly. For the demo preset the field is the gain
// of the second output, OUT_1 + 1.
TEST_F(RunningPresetTest, AWriteOfTheValueAFieldHoldsServesThePresetByteForByte)
{
    // The path every change takes, the model's read and write of the whole
    // preset included, leaves every byte as it was served.
    struct Case
    {
        const char* name;
        Bytes preset;
        int channel;
        int nodeType;
    };
    const Case cases[] = {
        {"the demo preset", demoPreset(), OUT_1 + 1, NodeGain},
        {"the fixture", fixturePreset(), OUT_1, NodeDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.preset.size(), 100u);
        const auto model = parsed(c.preset);
        ASSERT_TRUE(model);
        const auto held = node<kl::models::ModelNode>(*model, c.channel, c.nodeType);
        ASSERT_TRUE(held);
        device->setCurrentPreset(c.preset);
        // The value is the one the model parsed from the same bytes, sent back through floatBits.
        send(makeParameterAddress(1, c.channel, c.nodeType, 0, 0), floatBits(held->floatValue()));
        EXPECT_EQ(upload(), c.preset);
        // Exactly one parameter is recorded, the write just sent. The upload between is not
        // counted as one.
        EXPECT_EQ(device->stats().parameters.size(), 1u);
        device->resetStats();
    }
}

// Each write here aims at something the fixture has no place for. The fixture has two PEQ bands (0
// and 1), two mixer inputs, and no gain on input 0. Other cases are a filter type of 2.5, a
// negative mask, or an access other than the 1 used elsewhere.
TEST_F(RunningPresetTest, AWriteThePresetCannotHoldChangesNothing)
{
    const Bytes original = fixturePreset();
    device->setCurrentPreset(original);
    const struct
    {
        const char* name;
        uint32_t address;
        uint32_t valueBits;
    } cases[] = {
        {"no such channel", makeParameterAddress(1, 40, NodeGain, 0, 0), floatBits(-2.0f)},
        {"no such node in the channel", makeParameterAddress(1, 0, NodeGain, 0, 0), floatBits(-2.0f)},
        {"a PEQ band past the node's", makeParameterAddress(1, OUT_1, NodePEQ, 2, 1), floatBits(900.0f)},
        {"a PEQ parameter past the band's", makeParameterAddress(1, OUT_1, NodePEQ, 0, 6), floatBits(1.0f)},
        {"a crossover band past the node's", makeParameterAddress(1, OUT_1, NodeXOver, 2, 2), floatBits(90.0f)},
        {"a mixer input past the node's", makeParameterAddress(1, 0, NodeMixer, 2, 0), floatBits(-2.0f)},
        {"a mixer parameter past the input's", makeParameterAddress(1, 0, NodeMixer, 0, 2), floatBits(1.0f)},
        {"the extended limiter's unused slot", makeParameterAddress(1, OUT_1, NodeLimiterExt, 0, ExtLimUnused),
         floatBits(1.0f)},
        {"a band of a single-value node", makeParameterAddress(1, OUT_1, NodeGain, 1, 0), floatBits(-2.0f)},
        {"a filter type that is no whole number", makeParameterAddress(1, OUT_1, NodePEQ, 0, 0), floatBits(2.5f)},
        {"a negative enable mask", makeParameterAddress(1, OUT_1, NodeXOver, 0, 4), floatBits(-1.0f)},
        {"access 0", makeParameterAddress(0, OUT_1, NodeGain, 0, 0), floatBits(-2.0f)},
        {"access 2", makeParameterAddress(2, OUT_1, NodeGain, 0, 0), floatBits(-2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset is not reset between cases, so each upload also shows that no earlier refused
        // write left a change.
        send(c.address, c.valueBits);
        EXPECT_EQ(upload(), original);
        ASSERT_TRUE(device->stats().lastParameter);
        EXPECT_EQ(device->stats().lastParameter->address, c.address) << "recorded all the same";
        EXPECT_EQ(device->stats().refusedParameters, 1);
        device->resetStats();
    }
    // A test's marker is no write.
    settleDevice(*device);
    EXPECT_EQ(upload(), original);

    // Nor does a preset the model cannot read take writes: it is served as
    // it was given.
    const Bytes unreadable = randomBytes(3000, 11);
    device->setCurrentPreset(unreadable);
    for (int i = 0; i < 2; ++i)
        send(makeParameterAddress(1, OUT_1, NodeGain, 0, 0), floatBits(-2.0f));
    EXPECT_EQ(upload(), unreadable);
}

TEST_F(RunningPresetTest, StoreSavesTheEditedPresetAndLoadRunsAStoredOne)
{
    const Bytes original = fixturePreset();
    device->setCurrentPreset(original);
    // Slot 0 holds the fixture under the name "Fixture", and index 0 is marked as running.
    device->setStoredPreset(0, {"Fixture", original});
    device->setCurrentPresetIndex(0);
    const uint32_t gain = makeParameterAddress(1, OUT_1, NodeGain, 0, 0);
    // An unreadable preset yields 0, which is neither -2 nor -4, so a parse failure shows as a
    // mismatch.
    const auto gainIn = [](const Bytes& preset) {
        const auto model = parsed(preset);
        return model ? node<kl::models::ModelNode>(*model, OUT_1, NodeGain)->floatValue() : 0.0f;
    };

    // What the device runs after the edit, and then anew the same edit
    // stored at once: nothing but the store reads the edited preset.
    send(gain, floatBits(-2.0f));
    // This is the running preset after one -2 write. The load of slot 3 below must give back
    // exactly these bytes.
    const Bytes edited = upload();
    EXPECT_EQ(gainIn(edited), -2.0f);
    // The device is set back to the fixture and the same edit is sent again with no upload after
    // it. The store must then read the edited running preset itself.
    device->setCurrentPreset(original);
    send(gain, floatBits(-2.0f));
    const CommandDataPacket store(SYS_COMMAND_STORE_PRESET, 3, QByteArray("Edited"));
    ASSERT_TRUE(comm->sendCommand(&store));
    // Changed after the store: the stored copy keeps -2.
    send(gain, floatBits(-4.0f));
    EXPECT_EQ(gainIn(upload()), -4.0f);

    const QStringList names = presetNames();
    // The list has eight entries. Slot 0 keeps its name and slot 3 carries the name sent with the
    // store.
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names[0], QStringLiteral("Fixture"));
    EXPECT_EQ(names[3], QStringLiteral("Edited"));

    struct Step
    {
        uint32_t index;
        Bytes runs;
    };
    // Loading slot 0 must run the fixture unchanged, and loading slot 3 must run the stored -2
    // edit, not the later -4 one.
    for (const Step& step : {Step{0, original}, Step{3, edited}}) {
        SCOPED_TRACE(step.index);
        const CommandSimplePacket load(SYS_COMMAND_LOAD_PRESET, step.index);
        ASSERT_TRUE(comm->sendCommand(&load));
        EXPECT_EQ(upload(), step.runs);
        presetNames();
        // The preset list is read after each load, and the size its reader reports must equal the
        // index just loaded.
        EXPECT_EQ(lastReceivedSize, step.index) << "the list names the running one";
    }
}
