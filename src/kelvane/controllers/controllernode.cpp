/*
 * Implements the single-value node controller. Every edit path (the value entry, the strip button,
 * or a direct call) ends in setValue. setValue stores the value in the model, refreshes the strip
 * widget with its signals blocked, and then sends the value at band 0, parameter 0.
 */
#include "kelvane/controllers/controllernode.h"

#include "common/forms/valueinput.h"
#include "common/logging/logger.h"
#include "common/models/modelnode.h"

#include <QPushButton>
#include <QSignalBlocker>

namespace kl::controllers {

ControllerNode::ControllerNode(std::shared_ptr<models::ModelNode> node, int channelId)
    : ControllerNodeBase(node, channelId), m_node(std::move(node))
{
}

float ControllerNode::getValue()
{
    return m_node->floatValue();
}

void ControllerNode::setValue(float value)
{
    m_node->setFloatValue(value);
    updateWidget();
    // A single-value node has no bands or sub-parameters, so the value always goes at band 0,
    // parameter 0.
    sendParameter(0, 0, value);
}

void ControllerNode::onValueChanged(double value)
{
    setValue(static_cast<float>(value));
}

void ControllerNode::onButtonClicked()
{
    auto* clicked = qobject_cast<QPushButton*>(sender());
    if (!clicked) {
        LOG_ERROR() << "Invalid sender in ControllerNode::onButtonClicked, not QPushButton";
        return;
    }
    // A checked button stores 1.0 and an unchecked one stores 0.0, the same values createButton
    // tests when it sets the initial state.
    setValue(clicked->isChecked() ? 1.0f : 0.0f);
}

void ControllerNode::updateWidget()
{
    if (QPushButton* strip = button()) {
        // Blocked so that showing the stored value is not reported back as a new edit.
        const QSignalBlocker blocker(strip);
        // Any nonzero value shows as checked here, while createButton checks only an exact 1.0.
        const bool checked = getValue() != 0.0f;
        // The state is only touched when it differs, so a matching button is left as it is.
        if (strip->isChecked() != checked)
            strip->setChecked(checked);
    } else if (ValueInput* entry = valueInput()) {
        const QSignalBlocker blocker(entry);
        entry->setValue(getValue());
    }
}

}  // namespace kl::controllers
