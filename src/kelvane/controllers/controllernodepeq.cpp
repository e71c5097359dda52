/*
 * Implements the parametric EQ controller. It reads its parameter ranges once at construction and
 * builds at most one editor form, used either as a dialog or as a tab. It fills that form from the
 * node without echo, then stores and sends each band edit. While a form exists, the poller's
 * levels for this channel drive its meter.
 */
#include "kelvane/controllers/controllernodepeq.h"

#include "common/forms/formeditorpeq.h"
#include "common/models/appsettings.h"
#include "common/models/modelnodepeq.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"

#include <QSignalBlocker>

namespace kl::controllers {

namespace {
// Word index of a band's enabled state, also its parameter on the wire.
constexpr int PARAM_ENABLED = 5;
}  // namespace

ControllerNodePEQ::ControllerNodePEQ(std::shared_ptr<models::ModelNodePEQ> node, int channelId)
    : ControllerNodeBase(node, channelId), m_node(std::move(node))
{
    AppSettings& settings = AppSettings::instance();
    // Ranges are read only here, so a settings change after construction does not reach this
    // controller's editor.
    m_fcRange = settings.paramRange(paramKeyPeqFc, defaultFrequencyRange);
    m_qRange = settings.paramRange(paramKeyPeqQ, defaultQRange);
    m_boostRange = settings.paramRange(paramKeyPeqBoost, defaultGainRange);
    // The editor's delay field uses this channel's input or output delay range.
    m_delayRange = delayRange();
    if (const auto poller = Kernel::deviceState()) {
        connect(poller.get(), &ControllerDeviceState::channelLevelChanged, this,
                &ControllerNodePEQ::onChannelLevelChanged);
        // A device that does not answer, or none, has no level to show.
        connect(poller.get(), &ControllerDeviceState::levelsUnknown, this,
                [this] { onChannelLevelChanged(this->channelId(), 0.0f); });
    }
}

ControllerNodePEQ::~ControllerNodePEQ()
{
    // If the form's parent has already deleted it, the QPointer is null and the delete does
    // nothing.
    delete m_form.data();
}

FormEditorPEQ* ControllerNodePEQ::createForm(QWidget* parent)
{
    // A second call returns the existing form and ignores the parent passed in.
    if (m_form)
        return m_form;
    m_form = new FormEditorPEQ(parent);
    // One band row is built per band the node holds.
    m_form->createBands(m_node->bandsCount(), m_fcRange, m_qRange, m_boostRange, m_delayRange);
    {
        // The editor reports what it is filled with like a user's edits;
        // the node already holds these values.
        const QSignalBlocker blocker(m_form.data());
        for (int i = 0; i < m_node->bandsCount(); ++i) {
            const PEQ_BAND* band = m_node->band(i);
            // Only bit 0 of the stored enabled word counts as enabled.
            m_form->setBandValues(i, FilterType(band->filterType), band->fc, band->q, band->boost, band->gain,
                                  (band->enabled & 1u) != 0);
        }
    }
    connect(m_form.data(), &FormEditorPEQ::bandButtonClicked, this, &ControllerNodePEQ::onBandButtonClicked);
    connect(m_form.data(), &FormEditorPEQ::filterChanged, this, &ControllerNodePEQ::onFilterTypeChanged);
    connect(m_form.data(), &FormEditorPEQ::valueChanged, this, &ControllerNodePEQ::onBandValueChanged);
    return m_form;
}

FormEditorPEQ* ControllerNodePEQ::createTabForm(QWidget* parent)
{
    FormEditorPEQ* form = createForm(parent);
    // A tab cannot be closed on its own, so its close button is removed from the shared form.
    form->removeCloseButton();
    return form;
}

void ControllerNodePEQ::onBandButtonClicked(int bandIndex, bool checked)
{
    m_node->setBandEnabled(bandIndex, checked ? 1 : 0);
    // What is sent is read back from the model after storing, not the raw checked state.
    sendParameter(bandIndex, PARAM_ENABLED, float(m_node->isBandEnabled(bandIndex)));
}

void ControllerNodePEQ::onFilterTypeChanged(int bandIndex, FilterType type)
{
    m_node->setBandFilterType(bandIndex, int(type));
    // The filter type goes at parameter 0 of the band, as a float.
    sendParameter(bandIndex, 0, float(type));
}

void ControllerNodePEQ::onBandValueChanged(int bandIndex, int paramIndex, float value)
{
    // The editor's parameter index is used both as the model's word index and as the wire
    // parameter.
    m_node->setBandParam(bandIndex, paramIndex, value);
    sendParameter(bandIndex, paramIndex, value);
}

void ControllerNodePEQ::onChannelLevelChanged(int channelId, float gainLinear)
{
    // Levels of other channels, or levels arriving while no form exists, are dropped.
    if (channelId == this->channelId() && m_form)
        m_form->setLevel(gainLinear);
}

}  // namespace kl::controllers
