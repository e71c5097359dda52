/*
 * Keeps a crossover node and its editor in step. The editor is made once, over the main window,
 * and refilled from the node each time the strip button opens it. Each of its three edit signals
 * is checked against the node's band count, written into the node, then sent as one float
 * parameter for the same band and parameter index.
 */
#include "kelvane/controllers/controllernodexover.h"

#include "common/forms/formeditorxover.h"
#include "common/models/appsettings.h"
#include "common/models/modelnodexover.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindowbase.h"

#include <QSignalBlocker>

#include <algorithm>

namespace kl::controllers {

namespace {
// Parameter of a band's enable mask on the wire.
constexpr int PARAM_ENABLE_MASK = 4;
}  // namespace

ControllerNodeXOver::ControllerNodeXOver(std::shared_ptr<models::ModelNodeXOver> node, int channelId)
    : ControllerNodeBase(node, channelId), m_node(std::move(node))
{
}

ControllerNodeXOver::~ControllerNodeXOver()
{
    // The editor's parent is the main window, which may delete it first; the QPointer then reads
    // null, and deleting null does nothing, so the editor is never deleted twice.
    delete m_form.data();
}

void ControllerNodeXOver::createForm()
{
    m_form = new FormEditorXOver(Kernel::mainWindow());
    AppSettings& settings = AppSettings::instance();
    // The ranges come from the settings, with defaults, and are read only here; onButtonClicked
    // calls createForm only while m_form is null.
    m_form->setParamRanges(settings.paramRange(paramKeyXOverFc, defaultFrequencyRange),
                           settings.paramRange(paramKeyXOverGain, defaultGainRange));
    connect(m_form.data(), &FormEditorXOver::filterChanged, this, &ControllerNodeXOver::onFilterChanged);
    connect(m_form.data(), &FormEditorXOver::valueChanged, this, &ControllerNodeXOver::onBandValueChanged);
    connect(m_form.data(), &FormEditorXOver::bandEnabled, this, &ControllerNodeXOver::onBandEnabled);
}

void ControllerNodeXOver::onButtonClicked()
{
    // When a shared_ptr owns this controller, this reference keeps it alive through the modal run
    // below, even if its other owners drop it while the dialog is open.
    const auto self = weak_from_this().lock();
    if (!m_form)
        createForm();
    {
        // The editor reports what it is filled with like a user's edits;
        // the node already holds these values. Bands past the editor's
        // three stay in the node unchanged.
        const QSignalBlocker blocker(m_form.data());
        // For example, a node with two bands fills rows 0 and 1 only, and one with five bands
        // fills the editor's three rows.
        const int shown = std::min(m_node->bandsCount(), int(FormEditorXOver::bandCount));
        for (int i = 0; i < shown; ++i)
            m_form->setBandValues(i, *m_node->band(i));
    }
    Kernel::runDialog(*m_form);
}

bool ControllerNodeXOver::holdsBand(int bandIndex)
{
    // Shared guard of every edit handler: a band index outside the node's band count is rejected
    // before the node or the wire is touched.
    return holdsEntry(bandIndex, m_node->bandsCount(), "crossover band");
}

void ControllerNodeXOver::onFilterChanged(int bandIndex, int paramIndex, xoverFilterType type)
{
    if (!holdsBand(bandIndex))
        return;
    m_node->setBandFilterType(bandIndex, paramIndex, type);
    // The filter type's numeric value goes on the wire, as a float.
    sendParameter(bandIndex, paramIndex, float(type));
}

void ControllerNodeXOver::onBandValueChanged(int bandIndex, int paramIndex, float value)
{
    if (!holdsBand(bandIndex))
        return;
    m_node->setBandFrequency(bandIndex, paramIndex, value);
    sendParameter(bandIndex, paramIndex, value);
}

void ControllerNodeXOver::onBandEnabled(int bandIndex, uint32_t mask)
{
    if (!holdsBand(bandIndex))
        return;
    m_node->setBandEnabledMask(bandIndex, int(mask));
    // For example, with both edges enabled the mask is 3 (bits 1 and 0), sent as 3.0f at parameter
    // 4.
    sendParameter(bandIndex, PARAM_ENABLE_MASK, float(mask));
}

}  // namespace kl::controllers
