#pragma once

#include "common/parts/stoptoken.h"
#include "trellane/parts/workqueues.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace kl::models {
class ModelChannel;
class ModelPreset;
}

namespace tl {

class DeviceCommunicator;
class DeviceLinkHolder;
struct ChannelPEQ;

// A placed device as it was when an exchange with it started: its
// communicator and the preset last read back from it, taken from its
// holder (DeviceLinkHolder). The exchanges that run on the scene's work
// queues act through a link, so they go on when the controller is gone (a
// device removed from its rack still gets its reset records) and never
// reach a controller from another thread; what they read back goes to the
// holder, and home through their job's reply.
//
// An exchange's link carries the exchange's stop: once it is requested,
// no command of the link goes out, the first one included, and nothing is
// logged for it (the device did not fail).
//
// Threads: any. Commands go out on the caller's thread; the read-backs and
// the channel PEQ block block it and take the job (never call them on the
// GUI thread).
class DeviceLink
{
public:
    DeviceLink() = default;
    // A link with no holder publishes and delivers nothing; one with a
    // default stop is never stopped (the GUI thread's single commands).
    DeviceLink(std::shared_ptr<DeviceCommunicator> comm, std::shared_ptr<kl::models::ModelPreset> preset,
               std::shared_ptr<DeviceLinkHolder> holder = {}, uint64_t generation = 0,
               kl::parts::StopToken stop = {});

    const std::shared_ptr<DeviceCommunicator>& communicator() const { return m_comm; }
    const std::shared_ptr<kl::models::ModelPreset>& preset() const { return m_preset; }
    // The holder's generation when the link was taken.
    uint64_t generation() const { return m_generation; }

    // Both a communicator and a preset; otherwise logs which is missing
    // ("CtrDevice::checkCommunication _Comm = nullptr" or "... _Preset =
    // nullptr") and gives false. Every setter below is guarded by it.
    bool check() const;
    // The exchange holding the link was stopped: nothing more may go out.
    bool stopped() const { return m_stop.stopRequested(); }

    // The preset's channel with that id; empty without a preset or a match.
    std::shared_ptr<kl::models::ModelChannel> findChannel(int channelId) const;

    // The value of the single-value node of that type (gain 2, delay 3),
    // sent once per channel of the preset with that id; nothing when the
    // preset has no such channel. The preset keeps its value.
    void setChannelValue(int channelId, int nodeType, float value) const;
    // A parameter of a band of the channel's PEQ (0 filter type, 1 Fc, 2 Q,
    // 3 boost, 4 gain, 5 enabled).
    void setBandParameter(int channelId, int band, int param, float value) const;
    // The channel's whole PEQ node, acknowledged by the device; false
    // without an acknowledgement, or when the job stopped.
    bool setChannelPeq(int channelId, const QByteArray& peqNode, const WorkQueues::Job& job) const;
    // 0 takes the device out of its group.
    bool setGroup(int groupNumber) const;
    // The communicator's error flag, cleared as it is read; false without
    // a communicator.
    bool takeError() const;

    // The read-backs need the communicator only. Each reports home once,
    // through the job's reply, to the controller of this link's generation.
    //
    // The names of the stored presets and the running preset's index. True
    // when read; false when it failed or the job stopped (nothing goes
    // home then).
    bool readPresetsList(const WorkQueues::Job& job) const;
    // Reads the running preset back and loads it. What it read (a preset,
    // or none for bytes that do not load) replaces the holder's preset at
    // once, so the device's next exchange takes it, and goes home. True when
    // a preset was read and loaded; false also when the read failed (the
    // preset is kept) or the job stopped.
    bool readPreset(const WorkQueues::Job& job) const;
    // Tells the device to run its stored preset `index`, waits the 200 ms
    // the device takes, then reads the preset back. False also when the
    // job stopped or the index is below 0 (never sent).
    bool loadPreset(int index, const WorkQueues::Job& job) const;

private:
    std::shared_ptr<DeviceCommunicator> m_comm;
    std::shared_ptr<kl::models::ModelPreset> m_preset;
    std::shared_ptr<DeviceLinkHolder> m_holder;
    uint64_t m_generation = 0;
    kl::parts::StopToken m_stop;
};

// How one channel record reached a device.
enum class ChannelApplied {
    Sent,            // gain, delay and PEQ sent (or the device's channel has no PEQ)
    NoChannel,       // the read-back preset has no channel with that id
    PeqNotAcknowledged,
    Stopped,         // the job stopped: nothing more was sent
};

// One channel record to one device channel: the gain, 50 ms, the delay,
// 50 ms, then the record's bands written into the device's read-back PEQ
// node, which goes to the device as one acknowledged block, then 50 ms.
// Runs on a work queue.
ChannelApplied applyChannelToDevice(const DeviceLink& link, int channelId, const ChannelPEQ& channel,
                                    const WorkQueues::Job& job);

}  // namespace tl
