#pragma once

#include "common/models/presetcrypto.h"
#include "tests/common/models/presetstream.h"

#include <QFile>
#include <QString>

// Presets for the controller and window tests, built from the record
// builders.
namespace presetfixture {

inline NODE* hidden(NODE* node)
{
    node->head.flags |= NodeFlagHidden;
    return node;
}

// Two inputs, an unsupported channel id (40), two outputs; hidden nodes, a
// PEQ and routing nodes that get no strip widget, and a mixer and a
// crossover shown as plain buttons. routingShown false hides the only
// visible routing node, so the preset has no routing matrix.
inline QByteArray stage(bool routingShown = true)
{
    return PresetStream()
        .add(createPresetHeader("Stage", DeviceM3xV, 2, 2, 0, 0, 0))
        .add(createChannelRecord("In A", 0))
        .add(createNodeRecord("Gain", NodeGain, -3.5f))
        .add(createNodeRecord("Delay", NodeDelay, 1.5f))
        .add(createNodeRecord("Mute", NodeMute, 1.0f))
        .add(createPEQRecord("PEQ", 2))
        .add(createMixerRecord("Mixer", 0, -3, -6, -96))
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
        .add(createChannelRecord("Out 2", 33))
        .add(hidden(createNodeRecord("Gain", NodeGain, 0.0f)))
        .add(hidden(createNodeRecord("Routing", NodeRouting, 0.0f)))
        .bytes();
}

// Strip widgets per supported channel of stage(), header not counted.
constexpr int STAGE_WIDGETS_IN_A = 4;
constexpr int STAGE_WIDGETS_IN_B = 1;
constexpr int STAGE_WIDGETS_OUT_1 = 6;
constexpr int STAGE_WIDGETS_OUT_2 = 0;

// Writes the preset sealed as a preset file; false when it could not.
inline bool writePresetFile(const QString& path, const QByteArray& plain)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(encryptData(plain)) > 0;
}

}  // namespace presetfixture
