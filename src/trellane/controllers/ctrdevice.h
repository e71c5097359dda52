#pragma once

#include "trellane/controllers/devicelink.h"
#include "trellane/controllers/outputnodes.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/parts/workqueues.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QByteArray;
class RackDeviceItem;

namespace kl::models {
class ModelChannel;
class ModelNode;
class ModelPreset;
}

namespace tl {

class DeviceCommunicator;
class ModelDevice;

// The controller of one device placed in a rack slot, and the only way in
// which the scene, the groups and the per-device dialogs change that
// device. It owns the device's scene record, its communicator (none while
// the address is empty or unusable) and the preset last read back from the
// device, fills the device's rack row and answers the row's clicks. When
// the device comes online it reads the device's preset list and then its
// running preset; the row then shows the preset's name, output labels,
// routing, mixers, mutes, polarities, gains and delays.
//
// Threads: lives on the GUI thread and never waits on the device there:
// the read-backs (the device online, a preset chosen) and every exchange
// posted with postExchange run on the device's queue of the scene's work
// queues, one after another, through a DeviceLink taken on the GUI thread;
// their results come back queued. link(), communicator(), preset() and
// findChannel may be called from any thread: the communicator and the
// preset are read as copies of their shared pointers taken under a lock,
// and a preset is published only once it has loaded. Everything else is
// GUI thread only. The row belongs to its rack list and may go first:
// every use checks it.
class CtrDevice : public QObject
{
    Q_OBJECT

public:
    // A mute node of an output channel.
    using MuteEntry = ChannelNode;

    // A device dropped into a rack slot: type 0, the dropped address.
    CtrDevice(int indexInRack, const DeviceInfo& info, RackDeviceItem* view);
    // A device read from a scene file; its record is kept as it is.
    CtrDevice(std::shared_ptr<ModelDevice> model, RackDeviceItem* view);
    // Releases the mute entries, the preset, the communicator (its polling
    // ends) and the record, in that order. GUI thread.
    ~CtrDevice() override;

    std::shared_ptr<ModelDevice> model() const { return m_model; }
    // Null once its rack list has deleted it.
    RackDeviceItem* view() const;
    // Any thread; either may be empty.
    std::shared_ptr<DeviceCommunicator> communicator() const;
    std::shared_ptr<kl::models::ModelPreset> preset() const;
    DeviceLink link() const;
    // Online with a preset read back: what an exchange with the device
    // needs. GUI thread; readyChanged tells when it changes.
    bool isReady() const;
    // What the communicator last reported; false until then. GUI thread.
    bool isOnline() const { return m_online; }
    // Runs the work on this device's queue, after every exchange posted
    // before, with the link as it is now (a removed device's work goes on
    // with it); closing the scene cuts it short. Without the scene's queues
    // nothing runs (logged, false). GUI thread.
    using Exchange = std::function<void(const DeviceLink& link, const WorkQueues::Job& job)>;
    bool postExchange(Exchange exchange);
    // The read-back preset's channel with that id; empty without a preset
    // or a match. Any thread.
    std::shared_ptr<kl::models::ModelChannel> findChannel(int channelId) const;
    // Each output mute, 1 muted or 0, in channel and node order.
    std::vector<int> muteStates() const;

    // The setters need a communicator and a read-back preset; without them
    // they log and send nothing. Packets go out on the caller's thread.
    // The exchanges on the work queues use the same operations of
    // DeviceLink.
    //
    // The gain (dB) or delay (ms) of every channel of the preset with that
    // id; the preset keeps its value.
    void setChannelGain(int channelId, float dB);
    void setChannelDelay(int channelId, float ms);
    // A parameter of a band of the channel's PEQ: 0 filter type, 1 Fc, 2 Q,
    // 3 boost, 4 gain, 5 enabled.
    void setBandParameter(int channelId, int band, int param, float value);
    // The channel's whole PEQ node as the preset stores it, acknowledged by
    // the device; false without an acknowledgement. Blocks for it: never on
    // the GUI thread (postExchange).
    bool setChannelPeq(int channelId, const QByteArray& peqNode);
    // 0 takes the device out of its group.
    bool setGroup(int groupNumber);
    void identify();
    // Whether a send or a channel PEQ block failed since the last call.
    // Any thread.
    bool takeError();
    // Every output mute, stored and sent; the row follows.
    void setMuted(bool muted);
    // Puts back what muteStates gave, entry by entry; a list of another
    // length changes nothing.
    void restoreMuteStates(const std::vector<int>& states);
    // The channel's first mute only.
    void setChannelMuted(int channelId, bool muted);

signals:
    void inputChannelLevelChanged(int channelId, float level);
    void readyChanged(bool ready);

public slots:
    // Loads the stored preset at that index and reads it back on the
    // device's queue (the 200 ms the device takes, then the read-back); the
    // record takes the index once the read-back has ended. A negative index
    // is never sent.
    void onPresetIndexChanged(int index);
    // A new communicator for the address; nothing is sent to the device.
    void onIpAddrChanged(QString value);
    void onEditInputMixer(int channelIndex);
    void onEditRouting();
    void onPowerClicked(bool checked);
    void onSysMuteChanged(int index, bool muted);
    void onSysGainOrDelayClicked(int index);
    void onSysPolarityChanged(int index, bool inverted);
    void onDeviceOnline(bool online);
    void onDeviceStatus(int status);
    void onPresetsList(QStringList list, int current);
    void onPresetUploaded();
    void onChannelLevelChanged(int channelId, float gain);

private:
    // The link when it has both a communicator and a preset; else an empty
    // one, with its error line.
    DeviceLink checkCommunication() const;
    // Like checkCommunication, and tells the user why a dialog cannot open.
    DeviceLink checkDialog() const;
    void updateReady();
    void createCommunicator();
    void setCommunicator(std::shared_ptr<DeviceCommunicator> comm);
    void setPreset(std::shared_ptr<kl::models::ModelPreset> preset);
    void updateView();
    void sendMute(const std::shared_ptr<DeviceCommunicator>& comm, const MuteEntry& entry, bool muted);
    // The first visible node of that type in the output channel with that
    // id; null when none.
    std::shared_ptr<kl::models::ModelNode> outputNode(int channelId, int nodeType) const;

    void collectMuteNodes();
    void updateMuteView();
    void updatePolarityView();
    void updateOutputLabels();
    void updateRoutingLabels();
    void updateInputMixerIcons();
    void updateGainDelayView();

    const std::shared_ptr<ModelDevice> m_model;
    const QPointer<RackDeviceItem> m_view;
    // The open scene's queues when the controller was made; empty without
    // a scene.
    const std::shared_ptr<WorkQueues> m_work;
    mutable std::mutex m_linkMutex;
    std::shared_ptr<DeviceCommunicator> m_comm;
    std::shared_ptr<kl::models::ModelPreset> m_preset;
    // Tells the signals of the communicator in use from the late, queued
    // ones of a replaced communicator. GUI thread.
    uint64_t m_commGeneration = 0;
    // The device's last status word, shown again when a power click is
    // refused.
    int m_status = 0;
    // What the communicator last reported; false until then.
    bool m_online = false;
    bool m_ready = false;
    std::vector<MuteEntry> m_muteEntries;
};

}  // namespace tl
