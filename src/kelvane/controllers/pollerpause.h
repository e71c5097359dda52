#pragma once

#include <memory>

namespace kl::controllers {

class ControllerDeviceState;

// Pauses the kernel's device-state poller for its lifetime, so that a
// transfer that ends on any path, an exception included, resumes polling.
// Pauses nest. It does not keep the poller alive: a poller released
// meanwhile is not touched again.
class PollerPause
{
public:
    PollerPause();
    ~PollerPause();
    PollerPause(const PollerPause&) = delete;
    PollerPause& operator=(const PollerPause&) = delete;

private:
    std::weak_ptr<ControllerDeviceState> m_poller;
};

}  // namespace kl::controllers
