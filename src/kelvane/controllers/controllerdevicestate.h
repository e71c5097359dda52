#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>

namespace kl::controllers {

// The device-state poller of the main window: the one source of the
// connected device's state, stored presets and levels. While paused it
// sends nothing to the device. Its signals are emitted on the
// communicator's receiving thread (the preset list on the GUI thread);
// receivers on the GUI thread get them queued.
class ControllerDeviceState : public QObject
{
    Q_OBJECT
public:
    ControllerDeviceState();
    ~ControllerDeviceState() override;

    // Any thread; returns at once.
    void setPaused(bool paused);
    bool isPaused() const;

signals:
    // The status word masked with 0x7F, after every valid status reply.
    void stateChanged(int stateMask);
    // The names stored on the device and the index of its running preset.
    void presetList(QStringList list, int current);
    // Linear gains by channel id (0 and 1 inputs, 32 + n output n).
    void channelLevelChanged(int channelId, float gainLinear);
    void limiterLevelChanged(int channelId, float gainLinear);
    // The device's reset-status word changed from prev to curr.
    void debugPowerChanged(uint prev, uint curr);

private:
    std::atomic<bool> m_paused{false};
};

}  // namespace kl::controllers
