#include "kelvane/controllers/controllernodemixer.h"

#include "common/forms/forminputmixer.h"
#include "common/logging/logger.h"
#include "common/models/modelnodemixer.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindowbase.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <QSignalBlocker>

#include <algorithm>
#include <chrono>
#include <exception>

namespace kl::controllers {

namespace {
constexpr std::chrono::milliseconds LEVEL_PERIOD{100};
// A level older than this is of no use: its handler is dropped unanswered
// instead of waiting for the communicator's default time-out.
constexpr std::chrono::milliseconds LEVEL_REPLY_TIMEOUT{1000};
constexpr int PARAM_GAIN = 0;
constexpr int PARAM_MUTE = 1;
}  // namespace

// Cleared by the destructor; a reply handler calls the owner only under the
// lock, so the destructor waits for a running call and later ones do nothing.
struct ControllerNodeMixer::ReplyTarget
{
    std::mutex mutex;
    ControllerNodeMixer* owner = nullptr;
};

ControllerNodeMixer::ControllerNodeMixer(std::shared_ptr<models::ModelNodeMixer> node, int channelId,
                                         const QString& channelName)
    : ControllerNodeBase(node, channelId),
      m_channelName(channelName),
      m_node(std::move(node)),
      m_replyTarget(std::make_shared<ReplyTarget>())
{
    m_replyTarget->owner = this;
    // Emitted on the receiving thread, delivered queued on the GUI thread.
    connect(this, &ControllerNodeMixer::channelLevelChanged, this, &ControllerNodeMixer::onChannelLevelChanged);
    // A device that does not answer, or none, has no level to show.
    if (const auto poller = Kernel::deviceState())
        connect(poller.get(), &ControllerDeviceState::levelsUnknown, this, &ControllerNodeMixer::clearLevels);
}

ControllerNodeMixer::~ControllerNodeMixer()
{
    stopLevelRequests();
    {
        std::lock_guard<std::mutex> lock(m_replyTarget->mutex);
        m_replyTarget->owner = nullptr;
    }
    delete m_form.data();
}

void ControllerNodeMixer::onButtonClicked()
{
    const auto self = weak_from_this().lock();
    const bool created = !m_form;
    if (created)
        m_form = new FormInputMixer(Kernel::mainWindow());
    m_form->setTitle(m_channelName);
    {
        // A fader reports the gain it is moved to like a user's move (cut to
        // tenths of a dB); the node keeps its own value until the user
        // moves that fader.
        const QSignalBlocker blocker(m_form.data());
        const int shown = std::min(m_node->inputsCount(), int(FormInputMixer::faderCount));
        for (int i = 0; i < shown; ++i) {
            const MIXER_INPUT* input = m_node->input(i);
            m_form->setInput(i, input->name, input->gain, input->mute != 0);
        }
    }
    // The levels of an earlier opening are old news.
    clearLevels();
    if (created) {
        connect(m_form.data(), &FormInputMixer::gainValueChanged, this, &ControllerNodeMixer::onGainValueChanged);
        connect(m_form.data(), &FormInputMixer::muteChanged, this, &ControllerNodeMixer::onMuteChanged);
    }
    startLevelRequests();
    Kernel::runDialog(*m_form);
    stopLevelRequests();
}

void ControllerNodeMixer::startLevelRequests()
{
    m_running = true;
    m_levelThread = std::make_shared<std::thread>(&ControllerNodeMixer::threadProcRTA, this);
}

void ControllerNodeMixer::stopLevelRequests()
{
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_running = false;
    }
    m_runCondition.notify_all();
    if (m_levelThread && m_levelThread->joinable())
        m_levelThread->join();
}

void ControllerNodeMixer::threadProcRTA()
{
    try {
        const std::shared_ptr<ReplyTarget> target = m_replyTarget;
        const auto handler = [target](const std::vector<unsigned char>& reply) {
            std::lock_guard<std::mutex> lock(target->mutex);
            if (target->owner)
                target->owner->onRTAResponse(reply);
        };
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_runMutex);
                if (m_runCondition.wait_for(lock, LEVEL_PERIOD, [this] { return !m_running.load(); }))
                    return;
            }
            const auto comm = Kernel::deviceComm();
            if (!comm)
                continue;
            CommandSystem request(SYS_COMMAND_HW_RTA);
            comm->sendRequest(&request, handler, LEVEL_REPLY_TIMEOUT);
        }
    } catch (const std::exception& e) {
        LOG_ERROR() << "ControllerNodeMixer::threadProcRTA exception:" << e.what();
    } catch (...) {
        LOG_ERROR() << "ControllerNodeMixer::threadProcRTA unknown exception";
    }
}

void ControllerNodeMixer::onRTAResponse(const std::vector<unsigned char>& reply)
{
    parts::ChannelLevelsReply levels;
    if (!parts::readChannelLevelsReply(reply, levels) || levels.kindWord != PacketKindSystem ||
        levels.code != SYS_COMMAND_HW_RTA) {
        LOG_ERROR() << "Invalid response on SYS_COMMAND_HW_RTA";
        return;
    }
    for (const auto& [input, level] : levels.levels)
        emit channelLevelChanged(int(input), level);
}

void ControllerNodeMixer::onChannelLevelChanged(int channelId, float gainLinear)
{
    if (m_form)
        m_form->setInputLevel(channelId, gainLinear);
}

void ControllerNodeMixer::clearLevels()
{
    if (!m_form)
        return;
    for (int i = 0; i < FormInputMixer::faderCount; ++i)
        m_form->setInputLevel(i, 0.0f);
}

bool ControllerNodeMixer::holdsInput(int sliderIndex)
{
    return holdsEntry(sliderIndex, m_node->inputsCount(), "mixer input");
}

void ControllerNodeMixer::onGainValueChanged(int sliderIndex, float value)
{
    if (!holdsInput(sliderIndex))
        return;
    m_node->setInputGain(sliderIndex, value);
    sendParameter(sliderIndex, PARAM_GAIN, value);
}

void ControllerNodeMixer::onMuteChanged(int sliderIndex, bool muted)
{
    if (!holdsInput(sliderIndex))
        return;
    m_node->setInputMute(sliderIndex, muted ? 1 : 0);
    sendParameter(sliderIndex, PARAM_MUTE, float(m_node->inputMute(sliderIndex)));
}

}  // namespace kl::controllers
