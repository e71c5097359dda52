#include "kelvane/controllers/controllerrouting.h"

namespace kl::controllers {

ControllerRouting::ControllerRouting(int inputsCount, int outputsCount,
                                     const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes)
    : m_inputsCount(inputsCount), m_outputsCount(outputsCount), m_routeNodes(routeNodes)
{
}

void ControllerRouting::show()
{
}

}  // namespace kl::controllers
