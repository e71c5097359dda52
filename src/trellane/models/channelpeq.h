#pragma once

#include <cstdint>
#include <vector>

class QDomElement;
class QString;

namespace tl
{

class SceneReadLog;

// One band of a group channel, as the group imposes it on its members.
struct BandPEQ
{
    int32_t filter = 1;    // PEQ filter type code (FilterType; 1 peaking)
    float fc = 0.0f;       // Hz
    float q = 1.0f;
    float boost = 0.0f;    // dB
    float gain = 0.0f;     // dB
    uint32_t mask = 0;     // on state as sent to the devices: 0 off, 1 on
    int32_t index = 0;     // band number within the channel; addresses the device band
    int32_t flags = 1;     // on state within the group: 1 off, 2 on; never sent

    void save(QDomElement& element) const;
    static BandPEQ load(const QDomElement& element, const QString& where, SceneReadLog& log);
};

// The settings a group imposes on one input channel of each member: group
// channel 0 goes to device input channel 0, channel 1 to input channel 1.
struct ChannelPEQ
{
    int32_t channelId = 0;
    float gain = 0.0f;     // dB
    float delay = 0.0f;    // ms
    std::vector<BandPEQ> bands;

    // Writes the attributes and one "band" child per band.
    void save(QDomElement& element) const;
    static ChannelPEQ load(const QDomElement& element, const QString& where, SceneReadLog& log);
};

// A default channel: gain and delay 0 and bandsCount peaking bands, off,
// q 1, boost and gain 0, band i at 225 + i * 17750 / bandsCount Hz (integer
// arithmetic). No bands for a count of 0 or less.
ChannelPEQ makeChannelPEQ(int channelId, int bandsCount);

} // namespace tl
