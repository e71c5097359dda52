#pragma once

#include "trellane/controllers/outputnodes.h"
#include "trellane/models/deviceinfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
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
// running preset, on the GUI thread; the row then shows the preset's name,
// output labels, routing, mixers, mutes, polarities, gains and delays.
//
// Threads: lives on the GUI thread. The scene's apply worker may call
// onPresetIndexChanged, findChannel, setChannelGain, setChannelDelay,
// setChannelPeq and takeError from its own thread while the GUI thread
// replaces the communicator (an address change) or the preset (a read-back
// finishing): both are read as copies of their shared pointers taken under
// a lock, and a preset is published only once it has loaded. Everything
// else is GUI thread only. The row belongs to its rack list and may go
// first: every use checks it.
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
    // The read-back preset's channel with that id; empty without a preset
    // or a match. Any thread.
    std::shared_ptr<kl::models::ModelChannel> findChannel(int channelId) const;
    // Each output mute, 1 muted or 0, in channel and node order.
    std::vector<int> muteStates() const;

    // The setters need a communicator and a read-back preset; without them
    // they log and send nothing. Packets go out on the caller's thread.
    //
    // The gain (dB) or delay (ms) of every channel of the preset with that
    // id; the preset keeps its value. Any thread.
    void setChannelGain(int channelId, float dB);
    void setChannelDelay(int channelId, float ms);
    // A parameter of a band of the channel's PEQ: 0 filter type, 1 Fc, 2 Q,
    // 3 boost, 4 gain, 5 enabled.
    void setBandParameter(int channelId, int band, int param, float value);
    // The channel's whole PEQ node as the preset stores it, acknowledged by
    // the device; false without an acknowledgement. Any thread.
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

public slots:
    // Loads the stored preset at that index and reads it back (a negative
    // index is never sent). Also called by the apply worker on its own
    // thread; it blocks for the 200 ms the device takes and the read-back.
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
    // A communicator and a preset, taken together.
    struct Link
    {
        std::shared_ptr<DeviceCommunicator> comm;
        std::shared_ptr<kl::models::ModelPreset> preset;
        explicit operator bool() const { return comm && preset; }
    };

    // Both or an empty link, with its error line.
    Link checkCommunication() const;
    // Like checkCommunication, and tells the user why a dialog cannot open.
    Link checkDialog() const;
    void createCommunicator();
    void setCommunicator(std::shared_ptr<DeviceCommunicator> comm);
    void setPreset(std::shared_ptr<kl::models::ModelPreset> preset);
    void updateView();
    // The value of the single-value node of that type, sent once per
    // channel of the preset with that id.
    void setChannelValue(int channelId, int nodeType, float value);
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
    mutable std::mutex m_linkMutex;
    std::shared_ptr<DeviceCommunicator> m_comm;
    std::shared_ptr<kl::models::ModelPreset> m_preset;
    // Tells the signals of the communicator in use from the late, queued
    // ones of a replaced communicator. GUI thread.
    uint64_t m_commGeneration = 0;
    // The device's last status word, shown again when a power click is
    // refused.
    int m_status = 0;
    std::vector<MuteEntry> m_muteEntries;
};

}  // namespace tl
