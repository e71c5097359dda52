/*
 * Carries out one device's commands and read-backs for work-queue jobs, through the communicator
 * and preset captured in a DeviceLink. Each sender first checks the link's stop, then check(), so
 * a stopped exchange sends and logs nothing. Read-backs block on the job's thread and publish what
 * they loaded to the holder under the link's generation. They then send it home through job.reply,
 * where the holder drops it if the generation has moved on. applyChannelToDevice sequences one
 * channel record between pauses, and a pause that gives false ends the record as Stopped.
 */
#include "trellane/controllers/devicelink.h"

#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelpreset.h"
#include "common/models/presetrecords.h"
#include "trellane/controllers/devicelinkholder.h"
#include "trellane/models/channelpeq.h"
#include "trellane/parts/devicecommunicator.h"

#include <QBuffer>

namespace tl {

namespace {
// Spacing of a record's commands, so that a device keeps up.
constexpr std::chrono::milliseconds RECORD_PAUSE{50};
// What the device takes to switch presets before its running preset can be
// read back.
constexpr std::chrono::milliseconds PRESET_LOAD_PAUSE{200};
}  // namespace

DeviceLink::DeviceLink(std::shared_ptr<DeviceCommunicator> comm, std::shared_ptr<kl::models::ModelPreset> preset,
                       std::shared_ptr<DeviceLinkHolder> holder, uint64_t generation, kl::parts::StopToken stop)
    : m_comm(std::move(comm)), m_preset(std::move(preset)), m_holder(std::move(holder)), m_generation(generation),
      m_stop(std::move(stop))
{
}

bool DeviceLink::check() const
{
    if (!m_comm)
        LOG_ERROR() << "CtrDevice::checkCommunication _Comm = nullptr";
    else if (!m_preset)
        LOG_ERROR() << "CtrDevice::checkCommunication _Preset = nullptr";
    return m_comm && m_preset;
}

std::shared_ptr<kl::models::ModelChannel> DeviceLink::findChannel(int channelId) const
{
    if (m_preset)
        for (const auto& channel : m_preset->channels())
            if (channel->id() == channelId)
                return channel;
    return nullptr;
}

void DeviceLink::setChannelValue(int channelId, int nodeType, float value) const
{
    if (stopped() || !check())
        return;
    // Sends once per preset channel with a matching id. The stop is checked again before each
    // send, so a stop midway cuts the rest; the value is never written into the preset.
    for (const auto& channel : m_preset->channels())
        if (channel->id() == channelId && !stopped())
            m_comm->setBandParameter(channelId, nodeType, 0, 0, value);
}

void DeviceLink::setBandParameter(int channelId, int band, int param, float value) const
{
    // The node type is fixed to NodePEQ, so this only ever writes PEQ band parameters.
    if (!stopped() && check())
        m_comm->setBandParameter(channelId, NodePEQ, band, param, value);
}

bool DeviceLink::setChannelPeq(int channelId, const QByteArray& peqNode, const WorkQueues::Job& job) const
{
    return !stopped() && check() && m_comm->setChannelPeq(channelId, peqNode, job.stopToken());
}

bool DeviceLink::setGroup(int groupNumber) const
{
    return !stopped() && check() && m_comm->setGroup(groupNumber);
}

bool DeviceLink::takeError() const
{
    return m_comm && m_comm->takeError();
}

bool DeviceLink::readPresetsList(const WorkQueues::Job& job) const
{
    DeviceCommunicator::PresetsList list;
    if (!m_comm || stopped() || !m_comm->getPresetsList(list, job.stopToken()))
        return false;
    // The holder, generation and list are captured by value, so the reply does not depend on this
    // link or this stack frame.
    job.reply([holder = m_holder, generation = m_generation, list] {
        if (holder)
            holder->deliverPresetsList(generation, list.names, list.current);
    });
    return true;
}

bool DeviceLink::readPreset(const WorkQueues::Job& job) const
{
    QByteArray bytes;
    if (!m_comm || stopped() || !m_comm->loadPresetFromDevice(bytes, job.stopToken()).ok)
        return false;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open QBuffer device";
        return false;
    }
    // Loaded here, off the window's thread, and published whole.
    auto loaded = std::make_shared<kl::models::ModelPreset>();
    if (!loaded->loadFromFile(buffer)) {
        LOG_ERROR() << "Failed to load preset data";
        // Bytes that do not load still go on with a null preset, so the holder's preset is
        // replaced by none rather than kept.
        loaded.reset();
    }
    // Publishing right away lets the device's next exchange on its queue start from this preset,
    // even before the reply reaches the owner.
    if (m_holder)
        m_holder->publishPreset(m_generation, loaded);
    job.reply([holder = m_holder, generation = m_generation, loaded] {
        if (holder)
            holder->deliverPreset(generation, loaded);
    });
    return loaded != nullptr;
}

bool DeviceLink::loadPreset(int index, const WorkQueues::Job& job) const
{
    // A negative index returns before anything goes out. Both the link's stop and the job's are
    // checked.
    if (!m_comm || index < 0 || stopped() || job.stopping())
        return false;
    m_comm->loadPreset(index);
    // If the pause is cut short, the read-back is skipped and false is returned.
    return job.pause(PRESET_LOAD_PAUSE) && readPreset(job);
}

ChannelApplied applyChannelToDevice(const DeviceLink& link, int channelId, const ChannelPEQ& channel,
                                    const WorkQueues::Job& job)
{
    // Gain and delay go out before the channel lookup. When the preset lacks the channel, both
    // sends do nothing, and NoChannel is reported only after the two pauses.
    link.setChannelValue(channelId, NodeGain, channel.gain);
    if (!job.pause(RECORD_PAUSE))
        return ChannelApplied::Stopped;
    link.setChannelValue(channelId, NodeDelay, channel.delay);
    if (!job.pause(RECORD_PAUSE))
        return ChannelApplied::Stopped;
    const auto deviceChannel = link.findChannel(channelId);
    if (!deviceChannel) {
        LOG_ERROR() << "Channel not found on the device" << channelId;
        return ChannelApplied::NoChannel;
    }
    // The bands are written into the read-back preset's own PEQ node, changing that preset in
    // place. Bands the record does not list keep the device's read-back values in the block that
    // is sent.
    const auto peq = std::dynamic_pointer_cast<kl::models::ModelNodePEQ>(deviceChannel->nodeByType(NodePEQ));
    if (!peq)
        return ChannelApplied::Sent;
    for (const BandPEQ& band : channel.bands) {
        // Out-of-range indices are skipped: with a PEQ of 8 bands, band index 8 or -1 is ignored.
        if (band.index < 0 || band.index >= peq->bandsCount())
            continue;
        peq->setBandFilterType(band.index, band.filter);
        // Parameter numbers 1 to 4 follow setBandParameter's numbering: Fc, Q, boost, gain.
        peq->setBandParam(band.index, 1, band.fc);
        peq->setBandParam(band.index, 2, band.q);
        peq->setBandParam(band.index, 3, band.boost);
        peq->setBandParam(band.index, 4, band.gain);
        peq->setBandEnabled(band.index, int(band.mask));
    }
    if (!link.setChannelPeq(channelId, peq->toByteArray(), job)) {
        // What a stop cut short is no failure, and nothing follows it.
        if (job.stopping())
            return ChannelApplied::Stopped;
        LOG_ERROR() << "Failed to set channel PEQ";
        return ChannelApplied::PeqNotAcknowledged;
    }
    // The trailing pause spaces this record from the next one on the queue.
    return job.pause(RECORD_PAUSE) ? ChannelApplied::Sent : ChannelApplied::Stopped;
}

}  // namespace tl
