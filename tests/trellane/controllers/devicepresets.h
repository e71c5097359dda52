#pragma once

#include "common/models/presetrecords.h"
#include "tests/common/models/presetstream.h"

#include <QByteArray>

#include <cstring>

// Presets of placed devices for the controller tests, built from the record
// builders.
namespace devicepresets {

inline CHANNEL* channel(const char* name, int32_t id, const char* shortcut = "")
{
    CHANNEL* record = createChannelRecord(name, id);
    storeFixedText(record->shortcut, sizeof(record->shortcut), QByteArray(shortcut), 3);
    return record;
}

inline NODE* routing(int32_t mask)
{
    NODE* node = createNodeRecord("Routing", NodeRouting, 0.0f);
    std::memcpy(node->value, &mask, sizeof mask);
    return node;
}

inline std::vector<PEQ_BAND> peqBands()
{
    return {{1, 63.0f, 3.0f, -5.0f, 0.0f, 1}, {1, 1800.0f, 1.2f, 2.5f, 0.0f, 1}};
}

// Two inputs and six outputs as an installation has them, with the corners
// real presets have: output 2 is muted and has no polarity node, output 1
// carries a hidden second polarity, output 3 two mute nodes, output 4 no
// routing node, output 5 an inverted polarity and a routing mask of two
// sources, output 6 no gain node. Input 1 mixes four inputs (the fourth
// muted), input 2 two.
inline QByteArray mainHall(const char* name = "Main Hall")
{
    PresetStream stream;
    stream.add(createPresetHeader(name, DeviceM3xV, 2, 6, 0, 0, 0))
        .add(channel("Analog A", 0, "A"))
        .add(createNodeRecord("Gain", NodeGain, -2.5f))
        .add(createNodeRecord("Delay", NodeDelay, 0.8f))
        .add(createNodeRecord("Mute", NodeMute, 0.0f))
        .add(createNodeRecord("Inv", NodePolarity, 0.0f))
        .raw(entriesNode("PEQ", NodePEQ, peqBands()))
        .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                      {mixerInput("Analog 1", 0.0f), mixerInput("Analog 2", -3.5f),
                                       mixerInput("AES L", -12.0f), mixerInput("AES R", -96.0f, true)}))
        .add(channel("Analog B", 1, "B"))
        .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                      {mixerInput("Mic 1", -6.0f), mixerInput("Mic 2", 0.0f, true)}));

    const char* names[] = {"Sub L", "Sub R", "Top L", "Top R", "Fill L", "Fill R"};
    const char* shortcuts[] = {"SL", "SR", "TL", "TR", "FL", "FR"};
    const int32_t routes[] = {2, 32, 4, -1, 3, 1};
    for (int32_t n = 0; n < 6; ++n) {
        stream.add(channel(names[n], 32 + n, shortcuts[n]));
        if (n != 5)
            stream.add(createNodeRecord("Gain", NodeGain, -1.5f * float(n)));
        stream.add(createNodeRecord("Delay", NodeDelay, 0.25f * float(n)))
            .raw(entriesNode("PEQ", NodePEQ, peqBands()))
            .add(createNodeRecord("Mute", NodeMute, n == 1 ? 1.0f : 0.0f));
        if (n == 2)
            stream.add(createNodeRecord("Mute", NodeMute, 0.0f));
        if (n != 1)
            stream.add(createNodeRecord("Inv", NodePolarity, n == 4 ? 1.0f : 0.0f));
        if (n == 0)
            stream.add(hidden(createNodeRecord("Inv", NodePolarity, 1.0f)));
        if (routes[n] >= 0)
            stream.add(routing(routes[n]));
    }
    return stream.bytes();
}

}  // namespace devicepresets
