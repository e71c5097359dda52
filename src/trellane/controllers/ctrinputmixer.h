#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class FormInputMixer;

namespace kl::models {
class ModelChannel;
class ModelNodeMixer;
}

namespace tl {

class DeviceCommunicator;

// The input mixer of one input channel of a placed device: its first
// visible mixer node in the four-fader mixer dialog. Input i's gain is sent
// at (channel, 1, i, 0) as a float, its mute at (channel, 1, i, 1) as a
// 32-bit integer, each stored in the read-back preset first. Faders past
// the node's inputs are disabled and their edits dropped. While the dialog
// is open, fader i's meter shows the level the device reports for channel
// id i. Built on the stack for one run of the dialog. GUI thread only;
// levels reach it queued.
class CtrInputMixer : public QObject
{
    Q_OBJECT

public:
    CtrInputMixer(std::shared_ptr<DeviceCommunicator> communicator, std::shared_ptr<kl::models::ModelChannel> channel);
    ~CtrInputMixer() override;

    // Runs the dialog over the main window; nothing when the channel has no
    // visible mixer. Opening sends nothing.
    void showForm();

public slots:
    void onGainValueChanged(int sliderIndex, float value);
    void onMuteChanged(int sliderIndex, bool muted);
    void onChannelLevelChanged(int channelId, float level);

private:
    bool holdsInput(int sliderIndex);

    std::shared_ptr<DeviceCommunicator> m_communicator;
    std::shared_ptr<kl::models::ModelChannel> m_channel;
    std::shared_ptr<kl::models::ModelNodeMixer> m_mixer;
    QPointer<FormInputMixer> m_form;
    bool m_refusalLogged = false;
};

}  // namespace tl
