/*
 * Pauses the kernel's current device-state poller on construction and, holding only a weak
 * reference, resumes that same poller on destruction if it still exists, never one created
 * meanwhile.
 */
#include "kelvane/controllers/pollerpause.h"

#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"

namespace kl::controllers {

PollerPause::PollerPause()
{
    const std::shared_ptr<ControllerDeviceState> poller = kl::Kernel::deviceState();
    if (poller)
        poller->setPaused(true);
    m_poller = poller;
}

PollerPause::~PollerPause()
{
    if (const std::shared_ptr<ControllerDeviceState> poller = m_poller.lock())
        poller->setPaused(false);
}

}  // namespace kl::controllers
