/*
 * Edits the mixer of one device input channel. The constructor picks the channel's first visible
 * mixer node and subscribes to the device's level reports. showForm fills the dialog's faders with
 * signals blocked, then connects its gain and mute edits. Each edit is checked by holdsInput,
 * stored in the node and, when there is a communicator, sent to the device.
 */
#include "trellane/controllers/ctrinputmixer.h"

#include "common/forms/forminputmixer.h"
#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnodemixer.h"
#include "common/models/presetrecords.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/parts/devicecommunicator.h"

#include <QSignalBlocker>

namespace tl {

namespace {
// Parameter indices within a mixer input's band command: gain is sent as a float, mute as an
// integer.
constexpr int PARAM_GAIN = 0;
constexpr int PARAM_MUTE = 1;
}  // namespace

CtrInputMixer::CtrInputMixer(std::shared_ptr<DeviceCommunicator> communicator,
                             std::shared_ptr<kl::models::ModelChannel> channel)
    : m_communicator(std::move(communicator)), m_channel(std::move(channel))
{
    if (m_channel) {
        // Hidden mixer nodes are skipped. If there is no channel, or no visible mixer, m_mixer
        // stays null and showForm does nothing.
        for (const auto& node : m_channel->nodes()) {
            auto mixer = std::dynamic_pointer_cast<kl::models::ModelNodeMixer>(node);
            if (mixer && !mixer->isHidden()) {
                m_mixer = std::move(mixer);
                break;
            }
        }
    }
    // Levels come on the receiver's thread.
    if (m_communicator)
        connect(m_communicator.get(), &DeviceCommunicator::channelLevelChanged, this,
                &CtrInputMixer::onChannelLevelChanged, Qt::QueuedConnection);
}

CtrInputMixer::~CtrInputMixer()
{
    delete m_form.data();
}

void CtrInputMixer::showForm()
{
    if (!m_mixer)
        return;
    m_form = new FormInputMixer(AppContext::mainWindow());
    m_form->setTitle(m_channel->name());
    {
        // A fader moved by filling reports it like a user's move.
        const QSignalBlocker blocker(m_form.data());
        for (int i = 0; i < FormInputMixer::faderCount; ++i) {
            // For example, a node with 2 inputs fills faders 0 and 1. The remaining faders get an
            // empty name, gain 0 and unmuted, and are disabled.
            const MIXER_INPUT* input = i < m_mixer->inputsCount() ? m_mixer->input(i) : nullptr;
            if (input)
                m_form->setInput(i, input->name, input->gain, input->mute != 0);
            else
                m_form->setInput(i, "", 0.0f, false);
            m_form->setInputEnabled(i, input != nullptr);
        }
    }
    // Connected after the blocker's scope, so the filling values are never stored or sent back.
    connect(m_form.data(), &FormInputMixer::gainValueChanged, this, &CtrInputMixer::onGainValueChanged);
    connect(m_form.data(), &FormInputMixer::muteChanged, this, &CtrInputMixer::onMuteChanged);
    UserPrompts::runDialog(*m_form);
}

// Refuses a missing mixer or an index outside the node's inputs. Only the first refusal during
// this object's life is logged.
bool CtrInputMixer::holdsInput(int sliderIndex)
{
    if (m_mixer && sliderIndex >= 0 && sliderIndex < m_mixer->inputsCount())
        return true;
    // A fader dragged over a missing input would flood the log.
    if (!m_refusalLogged) {
        LOG_ERROR() << "The mixer holds no input" << sliderIndex << "; edit ignored";
        m_refusalLogged = true;
    }
    return false;
}

void CtrInputMixer::onGainValueChanged(int sliderIndex, float value)
{
    if (!holdsInput(sliderIndex))
        return;
    // The node is updated before sending; without a communicator the edit stays in the node only.
    m_mixer->setInputGain(sliderIndex, value);
    if (m_communicator)
        m_communicator->setBandParameter(m_channel->id(), m_mixer->nodeType(), sliderIndex, PARAM_GAIN, value);
}

void CtrInputMixer::onMuteChanged(int sliderIndex, bool muted)
{
    if (!holdsInput(sliderIndex))
        return;
    m_mixer->setInputMute(sliderIndex, muted ? 1 : 0);
    if (m_communicator)
        m_communicator->setIntBandParameter(m_channel->id(), m_mixer->nodeType(), sliderIndex, PARAM_MUTE, muted ? 1 : 0);
}

void CtrInputMixer::onChannelLevelChanged(int channelId, float level)
{
    // A level that arrives before the dialog exists, or after it is gone, is dropped.
    if (m_form)
        m_form->setInputLevel(channelId, level);
}

}  // namespace tl
