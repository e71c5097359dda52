/*
 * Backs the gain-and-delay dialog of one device. showForm adds a row to the form for each preset
 * channel that has a gain or delay output node and remembers those nodes by channel id. Edits from
 * the form reach onGainChanged and onDelayChanged, which look the channel up and call send to
 * write the node and forward the value to the communicator. Level reports update the form's meters
 * while it exists. The form is built in showForm and deleted there when runDialog returns.
 */
#include "trellane/controllers/ctrdegain.h"

#include "common/forms/userprompts.h"
#include "common/models/appsettings.h"
#include "common/models/modelnode.h"
#include "common/models/modelpreset.h"
#include "common/models/presetrecords.h"
#include "common/models/tables.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/controllers/outputnodes.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/widgets/formdegaineditor.h"

#include <optional>

namespace tl {

namespace {
// A missing node gives std::nullopt instead of a number.
std::optional<float> valueOf(const std::shared_ptr<kl::models::ModelNode>& node)
{
    return node ? std::optional<float>(node->floatValue()) : std::nullopt;
}
}  // namespace

CtrDeGain::CtrDeGain(std::shared_ptr<DeviceCommunicator> communicator, std::shared_ptr<kl::models::ModelPreset> preset)
    : m_communicator(std::move(communicator)), m_preset(std::move(preset))
{
}

// m_form is already null when showForm deleted the form, and deleting null does nothing.
CtrDeGain::~CtrDeGain()
{
    delete m_form.data();
}

void CtrDeGain::showForm()
{
    // Without a preset nothing is shown.
    if (!m_preset)
        return;
    m_form = new FormDeGainEditor(AppContext::mainWindow());
    AppSettings& settings = AppContext::settings();
    const ParamRange gainRange = settings.paramRange(paramKeyGain, defaultGainRange);
    const ParamRange delayRange = settings.paramRange(paramKeyDelayOutput, defaultDelayOutputRange);
    for (const auto& channel : m_preset->channels()) {
        const int id = channel->id();
        const auto gain = outputNode(*m_preset, id, NodeGain);
        const auto delay = outputNode(*m_preset, id, NodeDelay);
        // An output that has neither has nothing to show here.
        if (!gain && !delay)
            continue;
        m_form->addChannel(channel->name(), valueOf(gain), gainRange, valueOf(delay), delayRange, id);
        // Channels skipped above get no entry, so edits tagged with their id are ignored by the
        // lookups below.
        m_nodes[id] = {gain, delay};
    }
    connect(m_form.data(), &FormDeGainEditor::gainChanged, this, &CtrDeGain::onGainChanged);
    connect(m_form.data(), &FormDeGainEditor::delayChanged, this, &CtrDeGain::onDelayChanged);
    // Levels come on the receiver's thread.
    if (m_communicator)
        connect(m_communicator.get(), &DeviceCommunicator::channelLevelChanged, this, &CtrDeGain::onChannelLevelChanged,
                Qt::QueuedConnection);
    UserPrompts::runDialog(*m_form);
    // The QPointer becomes null here, so later level reports no longer reach the form.
    delete m_form.data();
}

// The node is written first so the preset matches what was sent; without a communicator only the
// preset changes.
void CtrDeGain::send(const std::shared_ptr<kl::models::ModelNode>& node, int channelId, float value)
{
    if (!node)
        return;
    node->setFloatValue(value);
    if (m_communicator)
        m_communicator->setParameter(channelId, node->nodeType(), value);
}

void CtrDeGain::onGainChanged(int channelTag, float value)
{
    const auto it = m_nodes.find(channelTag);
    if (it != m_nodes.end())
        send(it->second.first, channelTag, value);
}

void CtrDeGain::onDelayChanged(int channelTag, float value)
{
    const auto it = m_nodes.find(channelTag);
    if (it != m_nodes.end())
        send(it->second.second, channelTag, value);
}

void CtrDeGain::onChannelLevelChanged(int channelId, float gain)
{
    // Queued levels may still arrive after the form has been deleted.
    if (m_form)
        m_form->setLevel(channelId, gain);
}

}  // namespace tl
