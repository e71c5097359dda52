#pragma once

#include "kelvane/controllers/controllernodebase.h"

namespace kl::models {
class ModelNode;
}

namespace kl::controllers {

// Drives a node that holds one value: gain (dB), delay (ms) and limiter
// threshold (dB) on a value entry, mute and polarity (1.0 on, 0.0 off) on a
// checkable button. Values set here are not clamped; the ranges bound only
// what the user can enter.
class ControllerNode : public ControllerNodeBase
{
    Q_OBJECT

public:
    ControllerNode(std::shared_ptr<models::ModelNode> node, int channelId);

    float getValue() override;
    // Stores the value, shows it on the strip widget without that widget
    // reporting a change, then sends it when a device is connected.
    void setValue(float value) override;
    void onValueChanged(double value) override;
    // Must be called by the strip button's clicked signal.
    void onButtonClicked() override;

    void updateWidget();

private:
    std::shared_ptr<models::ModelNode> m_node;
};

}  // namespace kl::controllers
