#include "kelvane/controllers/controllerdevicestate.h"

namespace kl::controllers {

ControllerDeviceState::ControllerDeviceState() = default;

ControllerDeviceState::~ControllerDeviceState() = default;

void ControllerDeviceState::setPaused(bool value)
{
    paused.store(value);
}

bool ControllerDeviceState::isPaused() const
{
    return paused.load();
}

}  // namespace kl::controllers
