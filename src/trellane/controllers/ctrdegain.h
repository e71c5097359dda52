#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>

class FormDeGainEditor;

namespace kl::models {
class ModelNode;
class ModelPreset;
}

namespace tl {

class DeviceCommunicator;

// The "Delays and Gains" dialog of one device: a column per output channel
// of the read-back preset with its gain and delay. Each change is stored in
// the preset, then sent at once as one set-parameter command at (channel,
// node type, 0, 0). While the dialog is open the faders' meters show the
// output levels the device reports. Built on the stack for one run of the
// dialog. GUI thread only; levels reach it queued.
class CtrDeGain : public QObject
{
    Q_OBJECT

public:
    CtrDeGain(std::shared_ptr<DeviceCommunicator> communicator, std::shared_ptr<kl::models::ModelPreset> preset);
    ~CtrDeGain() override;

    // Builds the dialog over the main window, runs it and deletes it when it
    // closes. Opening sends nothing.
    void showForm();

public slots:
    void onGainChanged(int channelTag, float value);
    void onDelayChanged(int channelTag, float value);
    void onChannelLevelChanged(int channelId, float gain);

private:
    void send(const std::shared_ptr<kl::models::ModelNode>& node, int channelId, float value);

    QPointer<FormDeGainEditor> m_form;
    std::shared_ptr<DeviceCommunicator> m_communicator;
    std::shared_ptr<kl::models::ModelPreset> m_preset;
    // By channel id: its gain node, then its delay node; either may be null
    // (that control is left out).
    std::map<int, std::pair<std::shared_ptr<kl::models::ModelNode>, std::shared_ptr<kl::models::ModelNode>>> m_nodes;
};

}  // namespace tl
