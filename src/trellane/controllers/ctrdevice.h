#pragma once

#include "trellane/controllers/devicelink.h"
#include "trellane/controllers/devicelinkholder.h"
#include "trellane/controllers/outputnodes.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/parts/workqueues.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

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
// posted with postExchange run on the queue of the device's address in the
// scene's work queues, one after another, each through the DeviceLink its
// holder gives when it starts; their results come home through the
// exchange's reply. link(), communicator(), preset() and findChannel may be
// called from any thread: they read the holder, under its lock, and a
// preset is published only once it has loaded. Everything else is GUI
// thread only. The row belongs to its rack list and may go first: every
// use checks it.
//
// One device, one row: a controller whose address another placed device's
// controller already talks to gets no communicator (it stays offline, and
// the log names the row holding the address).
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
    // retire(), then releases the mute entries, its hold on the link (the
    // communicator and preset go once no exchange holds them) and the
    // record. GUI thread.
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
    // Runs the work on the queue of this device's address, after every
    // exchange posted before, with the link as it is when the work starts
    // (a removed device's last records go on with it) and the work's stop:
    // the link's commands look at it first. Closing the scene, removing the
    // device or changing its address cuts it short; `dropped` runs at home
    // in its place when it never runs. Without the scene's queues, or
    // without a communicator (no address to queue at), nothing is posted
    // (logged, false): the caller counts the device as not reached. GUI
    // thread.
    using Exchange = std::function<void(const DeviceLink& link, const WorkQueues::Job& job)>;
    bool postExchange(Exchange exchange, std::function<void()> dropped = {});
    // The same for a value of which only the newest matters: an exchange of
    // this device with the same name still waiting is replaced (see
    // WorkQueues::postLatest). GUI thread.
    bool postLatestExchange(const QString& name, Exchange exchange);
    // The device leaves the scene (its row is emptied, its rack removed) or
    // its row moves to another address: its polling ends, its running
    // exchange is cut short and its waiting ones are dropped. Exchanges
    // posted afterwards (a removed device's reset records) still go, and
    // are the last. Once only; the destructor calls it too. GUI thread.
    void retire();
    // The row that held this device's address let it go: a row without a
    // communicator (a file placed the device twice) makes one for its
    // address now, unless another row holds it. True when it did. GUI
    // thread.
    bool takeFreedAddress();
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
    // What a read-back of the device brought home: the stored presets and
    // the running one's index, then the running preset (null: bytes that
    // did not load).
    void onPresetsList(QStringList list, int current);
    void onPresetUploaded(std::shared_ptr<kl::models::ModelPreset> preset);
    void onChannelLevelChanged(int channelId, float gain);

private:
    // Runs the exchange on the thread of the queue of `address` with the
    // holder's link for that address as it is now.
    static void runWithLink(const DeviceLinkHolder& holder, const QString& address, const Exchange& exchange,
                            const WorkQueues::Job& job);
    // The address whose queue the device's exchanges go to; empty (logged)
    // without the scene's queues or a communicator.
    QString exchangeAddress() const;
    // The link when it has both a communicator and a preset; else an empty
    // one, with its error line.
    DeviceLink checkCommunication() const;
    // Like checkCommunication, and tells the user why a dialog cannot open.
    DeviceLink checkDialog() const;
    void updateReady();
    void createCommunicator();
    // The previous communicator's signals reach nothing more, its work is
    // cut short, its polling ended, and its address offered to the rows of
    // the scene that wait for it. Never from within its slots.
    void releaseCommunicator();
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
    // Shared with the exchanges posted; its generation tells the
    // read-backs of the communicator in use from the late ones of a
    // replaced communicator.
    const std::shared_ptr<DeviceLinkHolder> m_holder;
    // The receiver of the signals of the communicator in use; none once it
    // is released. A QPointer to it tells work at home whether that
    // communicator is still the one in use.
    std::unique_ptr<QObject> m_commSignals;
    bool m_retired = false;
    // The device's last status word, shown again when a power click is
    // refused.
    int m_status = 0;
    // What the communicator last reported; false until then.
    bool m_online = false;
    bool m_ready = false;
    std::vector<MuteEntry> m_muteEntries;
};

}  // namespace tl
