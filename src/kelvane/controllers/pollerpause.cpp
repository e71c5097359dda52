#include "pollerpause.h"

#include "controllerdevicestate.h"
#include "kernel.h"

namespace kl::controllers {

PollerPause::PollerPause() : m_poller(kl::Kernel::deviceState())
{
    if (m_poller)
        m_poller->setPaused(true);
}

PollerPause::~PollerPause()
{
    if (m_poller)
        m_poller->setPaused(false);
}

}  // namespace kl::controllers
