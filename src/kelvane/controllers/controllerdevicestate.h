#pragma once

#include <QObject>

#include <atomic>

namespace kl::controllers {

// The device-state poller of the main window. While paused it sends
// nothing to the device.
class ControllerDeviceState : public QObject
{
    Q_OBJECT
public:
    ControllerDeviceState();
    ~ControllerDeviceState() override;

    // Any thread; returns at once.
    void setPaused(bool paused);
    bool isPaused() const;

private:
    std::atomic<bool> paused{false};
};

}  // namespace kl::controllers
