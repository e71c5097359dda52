#pragma once

#include <QObject>

#include <memory>
#include <vector>

namespace kl::models {
class ModelNode;
}

namespace kl::controllers {

// The routing matrix of the open preset: which source (an input or one of
// its three crossover bands) feeds each output. Exists only for a preset
// with at least one routing node shown. The matrix dialog is not built
// yet: show() opens nothing.
class ControllerRouting : public QObject
{
    Q_OBJECT

public:
    // routeNodes: the routing nodes of the output channels in channel order
    // (entry n belongs to output n), hidden ones included.
    ControllerRouting(int inputsCount, int outputsCount,
                      const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes);

    void show();

    int inputsCount() const { return m_inputsCount; }
    int outputsCount() const { return m_outputsCount; }
    const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes() const { return m_routeNodes; }

private:
    int m_inputsCount;
    int m_outputsCount;
    std::vector<std::shared_ptr<models::ModelNode>> m_routeNodes;
};

}  // namespace kl::controllers
