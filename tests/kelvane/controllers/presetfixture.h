#pragma once

#include "common/models/presetcrypto.h"
#include "common/models/tables.h"
#include "tests/common/models/presetstream.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstring>
#include <vector>

// Presets for the controller and window tests, built from the record
// builders.
namespace presetfixture {

// Parameters by ExtLim_Index_t.
inline QByteArray limiterExtNode(const char* name, const std::array<float, 7>& params)
{
    LIMITER_EXT limiter{};
    limiter.head.type = ChunkNode;
    limiter.head.size = sizeof(LIMITER_EXT);
    storeFixedText(limiter.head.name, sizeof(limiter.head.name), QByteArray(name));
    limiter.head.nodeType = NodeLimiterExt;
    for (size_t k = 0; k < params.size(); ++k)
        limiter.params[k] = params[k];
    return QByteArray(reinterpret_cast<const char*>(&limiter), sizeof limiter);
}

// Two inputs, an unsupported channel id (40), two outputs; hidden nodes, a
// PEQ and routing nodes that get no strip widget, a mixer (input 1 at a gain
// the fader cannot show exactly) and a crossover shown as plain buttons, and
// an extended limiter tile. routingShown false hides the only visible
// routing node, so the preset has no routing matrix.
inline QByteArray stage(bool routingShown = true)
{
    return PresetStream()
        .add(createPresetHeader("Stage", DeviceM3xV, 2, 2, 0, 0, 0))
        .add(createChannelRecord("In A", 0))
        .add(createNodeRecord("Gain", NodeGain, -3.5f))
        .add(createNodeRecord("Delay", NodeDelay, 1.5f))
        .add(createNodeRecord("Mute", NodeMute, 1.0f))
        .raw(entriesNode<PEQ_BAND>("PEQ", NodePEQ, {{1, 225.0f, 1.0f, 0.0f, 0.0f, 1}, {1, 9100.0f, 1.0f, 0.0f, 0.0f, 1}}))
        .add(createMixerRecord("Mixer", 0, -3.45f, -6, -96))
        .add(createChannelRecord("In B", 1))
        .add(createNodeRecord("Inv", NodePolarity, 0.5f))
        .add(hidden(createNodeRecord("Gain", NodeGain, 0.0f)))
        .add(createChannelRecord("Bogus", 40))
        .add(createNodeRecord("Gain", NodeGain, 0.0f))
        .add(createChannelRecord("Out 1", 32))
        .add(createNodeRecord("Gain", NodeGain, 0.0f))
        .add(createNodeRecord("Delay", NodeDelay, 2.0f))
        .add(createNodeRecord("Limiter", NodeLimiter, -6.0f))
        .add(createNodeRecord("Mute", NodeMute, 0.0f))
        .add(createNodeRecord("Inv", NodePolarity, 1.0f))
        .add(routingShown ? createNodeRecord("Routing", NodeRouting, 0.0f)
                          : hidden(createNodeRecord("Routing", NodeRouting, 0.0f)))
        .add(createXOverRecord("XOver", 3))
        .raw(limiterExtNode("Limiter", {-3.0f, 50.0f, 1000.0f, 0.0f, -6.0f, 100.0f, 12.0f}))
        .add(createChannelRecord("Out 2", 33))
        .add(hidden(createNodeRecord("Gain", NodeGain, 0.0f)))
        .add(hidden(createNodeRecord("Routing", NodeRouting, 0.0f)))
        .bytes();
}

// Strip widgets per supported channel of stage(), header not counted.
constexpr int STAGE_WIDGETS_IN_A = 4;
constexpr int STAGE_WIDGETS_IN_B = 1;
constexpr int STAGE_WIDGETS_OUT_1 = 7;
constexpr int STAGE_WIDGETS_OUT_2 = 0;

// A two-input, four-output preset with every editor filled as a real
// installation would have it: the pictures of the editors are drawn from
// it. The last output has a PEQ but no gain node.
inline QByteArray show()
{
    const std::vector<PEQ_BAND> inputBands = {
        {FilterButterworthHP, 35.0f, 0.7f, 0.0f, 0.0f, 1}, {FilterLowShelf, 120.0f, 0.8f, 3.0f, 0.0f, 1},
        {FilterPeaking, 400.0f, 2.5f, -4.0f, 0.0f, 1},       {FilterPeaking, 2500.0f, 1.4f, 2.0f, 0.0f, 1},
        {FilterHighShelf, 8000.0f, 0.7f, -3.0f, 0.0f, 1},    {FilterPeaking, 12000.0f, 4.0f, -6.0f, 0.0f, 0}};
    const std::vector<PEQ_BAND> outputBands = {{FilterPeaking, 63.0f, 3.0f, -5.0f, 0.0f, 1},
                                               {FilterPeaking, 1800.0f, 1.2f, 2.5f, 0.0f, 1},
                                               {FilterHighShelf, 10000.0f, 0.7f, -2.0f, 0.0f, 1}};
    const std::vector<XOVER_BAND> subBands = {
        {0x22, 25.0f, 0x12, 90.0f, 3}, {0x12, 90.0f, 0x12, 1200.0f, 3}, {0x12, 1200.0f, 0x12, 18000.0f, 1}};
    const std::vector<XOVER_BAND> topBands = {
        {0x12, 20.0f, 0x12, 90.0f, 1}, {0x12, 90.0f, 0x42, 1500.0f, 3}, {0x42, 1500.0f, 0x11, 20000.0f, 2}};
    const std::array<float, 7> limiter = {-3.0f, 50.0f, 1000.0f, 0.0f, -6.0f, 100.0f, 12.0f};

    PresetStream stream;
    stream.add(createPresetHeader("Main Hall", DeviceM3xV, 2, 4, 0, 0, 0));
    const char* inputs[] = {"Analog A", "Analog B"};
    for (int32_t i = 0; i < 2; ++i) {
        stream.add(createChannelRecord(inputs[i], i))
            .add(createNodeRecord("Gain", NodeGain, i == 0 ? -2.5f : 0.0f))
            .add(createNodeRecord("Delay", NodeDelay, i == 0 ? 0.8f : 0.0f))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createNodeRecord("Inv", NodePolarity, float(i)))
            .raw(entriesNode("PEQ", NodePEQ, i == 0 ? inputBands : outputBands))
            .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                          {mixerInput("Analog 1", 0.0f), mixerInput("Analog 2", -3.5f),
                                           mixerInput("AES L", -12.0f), mixerInput("AES R", -96.0f, true)}));
    }
    const char* outputs[] = {"Sub L", "Sub R", "Top L", "Top R"};
    const int32_t routes[] = {1 << 1, 1 << 5, 1 << 2, 1 << 6};
    for (int32_t n = 0; n < 4; ++n) {
        stream.add(createChannelRecord(outputs[n], 32 + n));
        if (n < 3)
            stream.add(createNodeRecord("Gain", NodeGain, -1.5f * n));
        NODE* routing = createNodeRecord("Routing", NodeRouting, 0.0f);
        std::memcpy(routing->value, &routes[n], sizeof routes[n]);
        stream.add(createNodeRecord("Delay", NodeDelay, 0.5f * n))
            .raw(entriesNode("PEQ", NodePEQ, outputBands))
            .raw(entriesNode("XOver", NodeXOver, n < 2 ? subBands : topBands))
            .raw(limiterExtNode("Limiter", limiter))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createNodeRecord("Inv", NodePolarity, 0.0f))
            .add(routing);
    }
    return stream.bytes();
}

// An input with a mixer of two inputs and a crossover of two bands: the
// editors show more than the nodes hold.
inline QByteArray partial()
{
    return PresetStream()
        .add(createPresetHeader("Partial", DeviceM3xV, 1, 0, 0, 0, 0))
        .add(createChannelRecord("In A", 0))
        .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer, {mixerInput("One", -1.0f), mixerInput("Two", -2.0f)}))
        .add(createXOverRecord("XOver", 2))
        .bytes();
}

// A header of the given counts and one visible routing node per output
// channel, routeNodes of them.
inline QByteArray routing(int32_t inputs, int32_t outputs, int32_t routeNodes)
{
    PresetStream stream;
    stream.add(createPresetHeader("Routing", DeviceM3xV, inputs, outputs, 0, 0, 0));
    for (int32_t n = 0; n < routeNodes; ++n)
        stream.add(createChannelRecord("Out", 32 + n)).add(createNodeRecord("Routing", NodeRouting, 0.0f));
    return stream.bytes();
}

// Writes the preset sealed as a preset file; false when it could not.
inline bool writePresetFile(const QString& path, const QByteArray& plain)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(encryptData(plain)) > 0;
}

}  // namespace presetfixture
