#include "kelvane/controllers/pollerpause.h"

#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"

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
