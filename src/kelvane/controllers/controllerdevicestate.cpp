#include "kelvane/controllers/controllerdevicestate.h"

namespace kl::controllers {

ControllerDeviceState::ControllerDeviceState() = default;

ControllerDeviceState::~ControllerDeviceState() = default;

void ControllerDeviceState::setPaused(bool value)
{
    m_paused.store(value);
}

bool ControllerDeviceState::isPaused() const
{
    return m_paused.load();
}

}  // namespace kl::controllers
