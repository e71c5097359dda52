/*
 * Implements the extended limiter's tile and parameter dialog. createWidget builds the tile and
 * hooks its bar to the poller's limiter levels. The tile's button runs a modal dialog filled from
 * the node. Each change the dialog reports is stored and sent at once.
 */
#include "kelvane/controllers/controllernodelimiterext.h"

#include "common/forms/formlimiterparams.h"
#include "common/forms/framelimiterext.h"
#include "common/models/modelnodelimiterext.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindowbase.h"

namespace kl::controllers {

ControllerNodeLimiterExt::ControllerNodeLimiterExt(std::shared_ptr<models::ModelNodeLimiterExt> node,
                                                   int channelId)
    : ControllerNodeBase(node, channelId), m_node(std::move(node))
{
}

QWidget* ControllerNodeLimiterExt::createWidget(QWidget* parent)
{
    // Held through a QPointer, so once the strip deletes the tile, level updates see null and skip
    // it.
    m_frame = new FrameLimiterExt(parent);
    connect(m_frame.data(), &FrameLimiterExt::buttonClicked, this, &ControllerNodeLimiterExt::onButtonClicked);
    // Without a device-state poller, nothing drives the bar and it stays as built.
    if (const auto poller = Kernel::deviceState()) {
        connect(poller.get(), &ControllerDeviceState::limiterLevelChanged, this,
                &ControllerNodeLimiterExt::onLimiterLevelChanged);
        // A device that does not answer, or none, limits nothing that could
        // be shown.
        connect(poller.get(), &ControllerDeviceState::levelsUnknown, this,
                [this] { onLimiterLevelChanged(this->channelId(), 1.0f); });
    }
    return m_frame;
}

void ControllerNodeLimiterExt::onButtonClicked()
{
    // Empty when the controller is not owned by a shared_ptr; otherwise it keeps the controller
    // alive until this call returns.
    const auto self = weak_from_this().lock();
    // Tracked: the main window deletes it when it goes first.
    const QPointer<FormLimiterParams> form = new FormLimiterParams(Kernel::mainWindow());
    // Fills every parameter from peak threshold through RMS decay, both ends included.
    for (int k = ExtLimPeakThreshold; k <= ExtLimRmsDecay; ++k)
        form->setValue(ExtLim_Index_t(k), m_node->param(k));
    connect(form.data(), &FormLimiterParams::paramChanged, this, &ControllerNodeLimiterExt::onParamChanged);
    Kernel::runDialog(*form);
    // If the main window has already deleted the form, data() is null and this delete does
    // nothing.
    delete form.data();
}

void ControllerNodeLimiterExt::onParamChanged(ExtLim_Index_t paramIndex, double value)
{
    // The value is narrowed once, so the model and the device get the same float.
    const float stored = float(value);
    m_node->setParam(paramIndex, stored);
    // Extended limiter parameters all live at band 0, with the parameter index as sent by the
    // dialog.
    sendParameter(0, paramIndex, stored);
}

void ControllerNodeLimiterExt::onLimiterLevelChanged(int channelId, float gainLinear)
{
    // For example, a gain of 0.25 shows a bar of 0.75, and a gain of 1.0 shows an empty bar.
    if (channelId == this->channelId() && m_frame)
        m_frame->setLevel(1.0f - gainLinear);
}

}  // namespace kl::controllers
