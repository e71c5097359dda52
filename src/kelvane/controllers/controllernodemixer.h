#pragma once

#include "kelvane/controllers/controllernodebase.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class FormInputMixer;

namespace kl::models {
class ModelNodeMixer;
}

namespace kl::controllers {

// Binds an input mixer to the mixer dialog, which its strip button opens
// modally over the main window. Input i's gain goes at band i, parameter 0
// and its mute at parameter 1, both as floats; an edit of an input the
// node does not hold is ignored. While the dialog is open a level thread
// asks the device for the mixer's input levels every 100 ms; it is joined
// when the dialog closes, so no request goes out afterwards.
//
// Threads: everything but the level thread and onRTAResponse runs on the
// GUI thread. onRTAResponse runs on the communicator's receiving thread;
// its handlers reach this controller through a guard that the destructor
// clears (after a running call has returned), so a reply that comes late
// never touches a controller that is gone.
class ControllerNodeMixer : public ControllerNodeBase
{
    Q_OBJECT

public:
    ControllerNodeMixer(std::shared_ptr<models::ModelNodeMixer> node, int channelId, const QString& channelName);
    ~ControllerNodeMixer() override;

    // A reply to a level request: (input index, linear level) pairs, as
    // many as the datagram holds whole. Any thread.
    void onRTAResponse(const std::vector<unsigned char>& reply);

signals:
    // Emitted on the receiving thread; the first argument is the mixer's
    // input index (0 to 3), not a channel id.
    void channelLevelChanged(int channelId, float gainLinear);

public slots:
    // Fills the dialog from the node (nothing stored or sent by the
    // filling, on every opening), runs it with the level thread and
    // returns when it closes.
    void onButtonClicked() override;
    void onGainValueChanged(int sliderIndex, float value);
    void onMuteChanged(int sliderIndex, bool muted);
    void onChannelLevelChanged(int channelId, float gainLinear);
    // Every input's meter at nothing.
    void clearLevels();

private:
    struct ReplyTarget;

    void threadProcRTA();
    void startLevelRequests();
    void stopLevelRequests();
    bool holdsInput(int sliderIndex);

    QString m_channelName;
    QPointer<FormInputMixer> m_form;
    std::shared_ptr<models::ModelNodeMixer> m_node;
    std::shared_ptr<std::thread> m_levelThread;
    // Set while the dialog is open; clearing it (under the mutex) wakes the
    // level thread's pause at once.
    std::atomic<bool> m_running{false};
    std::mutex m_runMutex;
    std::condition_variable m_runCondition;
    std::shared_ptr<ReplyTarget> m_replyTarget;
};

}  // namespace kl::controllers
