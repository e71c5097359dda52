/*
 * Keeps the state of the device the kernel connects to at the moment. A polling thread sends
 * status and level requests through Kernel::deviceComm. Their replies come back on the
 * communicator's thread into handleStatusReply and handleLevelReply, which turn them into signals.
 * m_answerMutex joins the polling thread, the reply handlers and the GUI thread around the silence
 * watch, the device generation and the record of unconfirmed edits. Pausing (setPaused,
 * ScopedPause) together with m_sendMutex keeps polls off the wire while the GUI thread reads the
 * preset list. The destructor cuts the reply handlers off through the shared ReplyTarget before it
 * stops the polling thread.
 */
#include "kelvane/controllers/controllerdevicestate.h"

#include "common/logging/logger.h"
#include "common/models/utilities.h"
#include "common/parts/binaryuploader.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "kelvane/kernel.h"
#include "kelvane/parts/udpdevicecomm.h"

namespace kl::controllers {

namespace {
// Bits of the status word: STATE_MASK keeps the seven that stateToString names, and the other two
// are the powered and started bits read into m_powered and m_started.
constexpr uint32_t STATE_MASK = 0x7F;
constexpr uint32_t STATUS_POWERED = 0x02;
constexpr uint32_t STATUS_STARTED = 0x08;

// Pauses the poller for the scope of a read on the GUI thread.
class ScopedPause
{
public:
    // The pause is a counter, so ending this scope leaves any other pause that is still open in
    // force.
    explicit ScopedPause(ControllerDeviceState& poller) : m_poller(poller) { m_poller.setPaused(true); }
    ~ScopedPause() { m_poller.setPaused(false); }
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;

private:
    ControllerDeviceState& m_poller;
};
}  // namespace

ControllerDeviceState::ControllerDeviceState() : m_replyTarget(std::make_shared<ReplyTarget>())
{
    // Set before the thread starts, so replies to its very first poll already reach this object.
    m_replyTarget->owner = this;
    // Started last: every member the thread uses is built by now.
    m_pollingThread = std::thread([this] { threadProcPolling(); });
}

ControllerDeviceState::~ControllerDeviceState()
{
    {
        // Waits for a handler call that is running; later ones find no owner.
        std::lock_guard<std::mutex> lock(m_replyTarget->mutex);
        // Cleared first: a reply that arrives during the rest of the teardown, or after it,
        // returns at once in its handler.
        m_replyTarget->owner = nullptr;
    }
    {
        // Set under the wait mutex, so the polling thread either sees m_stop in its wait predicate
        // or is already waiting and is woken by the notify below.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_stop = true;
    }
    m_waitCondition.notify_all();
    if (m_pollingThread.joinable())
        m_pollingThread.join();
}

void ControllerDeviceState::setPaused(bool paused)
{
    if (paused) {
        // Counted before the barrier: a poll that takes m_sendMutex after this sees the pause and
        // sends nothing.
        ++m_pauseCount;
        // A poll that passed the check before the increment is sent by now.
        std::lock_guard<std::mutex> barrier(m_sendMutex);
        return;
    }
    int count = m_pauseCount.load();
    // Decrements without going below zero: an unmatched setPaused(false) leaves the count at 0, so
    // it cannot cancel out a later pause.
    while (count > 0 && !m_pauseCount.compare_exchange_weak(count, count - 1)) {
    }
    {
        // Under the lock, so that a polling thread about to wait sees it.
        std::lock_guard<std::mutex> lock(m_waitMutex);
    }
    m_waitCondition.notify_all();
}

bool ControllerDeviceState::isPaused() const
{
    return m_pauseCount.load() > 0;
}

bool ControllerDeviceState::wait(std::chrono::milliseconds period, bool untilResumed)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // A spurious wake-up rechecks the predicate; with untilResumed false only m_stop ends the wait
    // early, so a pause does not shorten a plain turn.
    m_waitCondition.wait_for(lock, period, [&] { return m_stop.load() || (untilResumed && !isPaused()); });
    return !m_stop.load();
}

void ControllerDeviceState::threadProcPolling()
{
    try {
        unsigned turn = 0;
        // Each turn first waits TURN. A status poll goes out every second turn. Once the device
        // reports started, each turn also asks for channel levels, waits another TURN and asks for
        // limiter levels. So while not started, status is asked every 200 ms; once started, a turn
        // takes about 200 ms and status is asked about every 400 ms.
        while (wait(TURN)) {
            if (isPaused()) {
                // A read or a firmware transfer holds the device meanwhile.
                forgetWatch();
                // Waits up to PAUSED_TURN more, cut short when the last pause ends, then begins a
                // new turn with its own TURN wait.
                if (!wait(PAUSED_TURN, true))
                    break;
                continue;
            }
            if (!Kernel::deviceComm()) {
                forgetWatch();
                continue;
            }
            // Odd turns pass false, and so does a poll refused because a pause or the loss of the
            // communicator came in between: they only check an answer already awaited.
            watchAnswer(turn % 2 == 0 && sendPoll(SYS_COMMAND_STATUS));
            if (m_started.load()) {
                sendPoll(SYS_COMMAND_CHANNEL_RTA);
                if (!wait(TURN))
                    break;
                sendPoll(SYS_COMMAND_LIMITER_RTA);
            }
            ++turn;
        }
    } catch (const std::exception& e) {
        LOG_ERROR() << "ControllerDeviceState::threadProcPolling exception" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "ControllerDeviceState::threadProcPolling unknown exception";
    }
}

void ControllerDeviceState::watchAnswer(bool statusSent)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_answerMutex);
    // Only a sent status poll starts the watch, and later polls leave m_awaitedSince as it is, so
    // the wait is timed from the first unanswered poll.
    if (!m_awaitedSince) {
        if (statusSent)
            m_awaitedSince = now;
        return;
    }
    // Example: a status poll is sent at t = 0 and gets no answer. Turns before t = 2000 ms return
    // here, and the first turn at or after 2000 ms reports. m_notAnswering then keeps later turns
    // quiet until a status reply clears it.
    if (m_notAnswering || now - *m_awaitedSince < NO_ANSWER_AFTER)
        return;
    m_notAnswering = true;
    LOG_WARNING() << "The device does not answer";
    emit deviceNotAnswering();
    emit levelsUnknown();
}

void ControllerDeviceState::forgetWatch()
{
    std::lock_guard<std::mutex> lock(m_answerMutex);
    m_awaitedSince.reset();
}

bool ControllerDeviceState::sendPoll(uint32_t code)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (isPaused())
        return false;
    // Read before the communicator: a device replaced in between makes this
    // poll's reply count as the previous device's (ignored), never the
    // other way round.
    const uint64_t generation = m_generation.load();
    const std::shared_ptr<parts::UdpDeviceComm> comm = Kernel::deviceComm();
    if (!comm)
        return false;
    CommandSystem request(code);
    // The handler holds its own shared_ptr to the target, so it can still run, and find owner
    // cleared, after this object is gone.
    const std::shared_ptr<ReplyTarget> target = m_replyTarget;
    const bool status = code == SYS_COMMAND_STATUS;
    // Taken before the poll goes out: its reply confirms only edits sent
    // before it.
    const uint64_t sequence = status ? ++m_sequence : 0;
    comm->sendRequest(
        &request,
        [target, status, sequence, generation](const std::vector<unsigned char>& reply) {
            // The target's lock makes reply handlers run one at a time and lets the destructor
            // wait for a running one.
            std::lock_guard<std::mutex> lock(target->mutex);
            if (!target->owner)
                return;
            if (status)
                target->owner->handleStatusReply(reply, sequence, generation);
            else
                target->owner->handleLevelReply(reply, generation);
        },
        REPLY_TIMEOUT);
    return true;
}

void ControllerDeviceState::sendCommand(uint32_t code)
{
    // Sent without a reply handler and without a pause check, so a power or identify command can
    // go out while polling is paused.
    const std::shared_ptr<parts::UdpDeviceComm> comm = Kernel::deviceComm();
    if (!comm)
        return;
    CommandSystem command(code);
    comm->sendCommand(&command);
}

void ControllerDeviceState::onResponse(const std::vector<unsigned char>& reply)
{
    // A sequence of 0 confirms no edit, and the current generation makes the reply count for the
    // device connected now.
    handleStatusReply(reply, 0, m_generation.load());
}

void ControllerDeviceState::onRTAResponse(const std::vector<unsigned char>& reply)
{
    handleLevelReply(reply, m_generation.load());
}

void ControllerDeviceState::handleStatusReply(const std::vector<unsigned char>& reply, uint64_t pollSequence,
                                              uint64_t generation)
{
    parts::DeviceStatusReply status;
    if (!parts::readDeviceStatusReply(reply, status) || status.kindWord != PacketKindSystem ||
        status.code != SYS_COMMAND_STATUS) {
        LOG_ERROR() << "ControllerDeviceState::onResponse Invalid response received on SYS_COMMAND_STATUS";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        // A reply to a poll sent to a replaced device changes nothing, neither the watch nor the
        // stored state below.
        if (generation != m_generation.load())
            return;
        m_awaitedSince.reset();
        // The reply that ends the silence does not confirm anything through confirmBefore: every
        // unconfirmed edit stays for the window to settle.
        if (m_notAnswering) {
            m_notAnswering = false;
            LOG_INFO() << "The device answers again";
            // Whatever was sent since the last confirmed poll may have been
            // lost in the silence, this poll's answer notwithstanding. Asked
            // once: not again while the question about them is open.
            if (!m_unconfirmed.isEmpty() && !m_editsAnnounced) {
                m_editsAnnounced = true;
                ++m_announcement;
                emit answersAgainAfterEdits();
            }
        } else if (!m_editsAnnounced) {
            // Once announced they wait for the window (the signal is queued,
            // the question takes its time): the question counts them all.
            m_unconfirmed.confirmBefore(pollSequence);
        }
    }
    // m_lastState starts at 0, so the first reply with any state bit set logs a change from
    // Unpowered.
    const uint32_t state = status.status & STATE_MASK;
    if (state != m_lastState) {
        LOG_INFO() << QStringLiteral("Status changed from %1 to %2").arg(stateToString(m_lastState), stateToString(state));
        m_lastState = state;
    }
    // Read by the polling thread to decide on level polls, and by onPowerClicked.
    m_started = (status.status & STATUS_STARTED) != 0;
    m_powered = (status.status & STATUS_POWERED) != 0;
    // Emitted after every valid reply, whether the state changed or not.
    emit stateChanged(static_cast<int>(state));

    // A reply without a reset status leaves m_lastResetStatus and debugPowerChanged alone.
    if (status.hasResetStatus && status.resetStatus != m_lastResetStatus) {
        const uint32_t previous = m_lastResetStatus;
        LOG_INFO() << QStringLiteral("Reset status was changed from %1 to %2")
                          .arg(resetReasonToString(previous), resetReasonToString(status.resetStatus));
        m_lastResetStatus = status.resetStatus;
        emit debugPowerChanged(previous, status.resetStatus);
    }
}

void ControllerDeviceState::handleLevelReply(const std::vector<unsigned char>& reply, uint64_t generation)
{
    parts::ChannelLevelsReply levels;
    if (!parts::readChannelLevelsReply(reply, levels) || levels.kindWord != PacketKindSystem ||
        (levels.code != SYS_COMMAND_CHANNEL_RTA && levels.code != SYS_COMMAND_LIMITER_RTA)) {
        LOG_ERROR() << "Invalid response on SYS_COMMAND_CHANNEL_RTA";
        return;
    }
    // One reader parses both kinds of level reply; the reply's code, not the poll that was sent,
    // picks the signal.
    const bool limiter = levels.code == SYS_COMMAND_LIMITER_RTA;
    // Levels that come late, once the device was reported as not answering
    // or was replaced, would light meters that show nothing until its next
    // status reply; posted under the same lock as that report, none
    // overtakes it.
    std::lock_guard<std::mutex> lock(m_answerMutex);
    if (m_notAnswering || generation != m_generation.load())
        return;
    for (const auto& [channelId, level] : levels.levels) {
        if (limiter) {
            emit limiterLevelChanged(static_cast<int>(channelId), level);
            LOG_DEBUG() << "Limiter level: " << channelId << "value: " << level;
        } else {
            emit channelLevelChanged(static_cast<int>(channelId), level);
        }
    }
}

void ControllerDeviceState::noteParameterSent(uint32_t address, uint32_t valueBits)
{
    std::lock_guard<std::mutex> lock(m_answerMutex);
    // The sequence is taken under the lock, after the send. A status poll numbered later therefore
    // went out after this edit, and a poll already numbered lower does not confirm it.
    m_unconfirmed.noteSent(address, valueBits, ++m_sequence);
}

std::optional<ControllerDeviceState::AnnouncedEdits> ControllerDeviceState::announcedEdits()
{
    std::lock_guard<std::mutex> lock(m_answerMutex);
    if (!m_editsAnnounced)
        return std::nullopt;
    // The count covers everything unconfirmed now, edits sent since the announcement included.
    return AnnouncedEdits{m_unconfirmed.size(), m_announcement};
}

std::vector<UnconfirmedEdits::Edit> ControllerDeviceState::settleAnnouncedEdits(uint64_t ticket)
{
    std::lock_guard<std::mutex> lock(m_answerMutex);
    // A drop after the ticket was handed out bumped m_announcement, so a stale ticket returns
    // nothing and leaves a newer record in place.
    if (!m_editsAnnounced || ticket != m_announcement)
        return {};
    m_editsAnnounced = false;
    return m_unconfirmed.take();
}

void ControllerDeviceState::dropEdits()
{
    m_unconfirmed.clear();
    m_editsAnnounced = false;
    // A ticket given before is worth nothing from now on.
    ++m_announcement;
}

void ControllerDeviceState::forgetEdits()
{
    std::lock_guard<std::mutex> lock(m_answerMutex);
    dropEdits();
}

void ControllerDeviceState::onDeviceReplaced()
{
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        // Bumped under the lock before anything else is reset: a poll that read the old generation
        // is ignored from now on in both handlers.
        ++m_generation;
        m_awaitedSince.reset();
        // A new device starts unreported, so a silence of its own is reported again after
        // NO_ANSWER_AFTER.
        m_notAnswering = false;
        dropEdits();
    }
    // Posted: the previous device's levels already on their way to the GUI
    // thread are delivered first, and this clears them.
    QMetaObject::invokeMethod(this, [this] { emit levelsUnknown(); }, Qt::QueuedConnection);
}

void ControllerDeviceState::onPowerClicked()
{
    // Toggles by the last status reply; before any reply m_powered is false, so power-on is sent.
    sendCommand(m_powered.load() ? SYS_COMMAND_POWER_OFF : SYS_COMMAND_POWER_ON);
}

void ControllerDeviceState::onIdentifyDevice()
{
    sendCommand(SYS_COMMAND_IDENTIFY);
}

void ControllerDeviceState::loadPresetListFromDevice()
{
    // Held as a shared_ptr for the whole read, so replacing the kernel's communicator meanwhile
    // keeps this one alive for the uploader.
    std::shared_ptr<parts::UdpDeviceComm> comm = Kernel::deviceComm();
    if (!comm)
        return;
    bool ok = false;
    QStringList names;
    uint32_t current = 0;
    {
        // No status request competes with the read.
        const ScopedPause pause(*this);
        parts::BinaryUploader uploader(SYS_COMMAND_PRESETS_LIST, comm.get(), comm->udpServer(), PRESET_LIST_ATTEMPTS,
                                       PRESET_LIST_WAIT_MS, MAX_PRESET_LIST_SIZE,
                                       QStringLiteral("Preset list from device is too large"), comm->deviceAddress());
        // Blocks the GUI thread until the upload ends or gives up.
        ok = uploader.uploadData();
        if (ok) {
            names = namesFromBlock(uploader.data());
            current = uploader.receivedSize();
        }
    }
    // Released, with the pause already ended, before presetList is emitted, so its receivers run
    // with polling resumed.
    comm.reset();
    if (!ok) {
        LOG_ERROR() << "Failed to get presets list from device";
        return;
    }
    emit presetList(names, static_cast<int>(current));
}

QString ControllerDeviceState::stateToString(uint32_t state)
{
    static const struct
    {
        uint32_t bit;
        const char* text;
    } names[] = {
        {0x40, "Overheat!!!"}, {0x20, "Overtemp alarm!"}, {0x10, "Ready"},    {0x08, "Started"},
        {0x04, "Loaded"},      {0x02, "Powered"},         {0x01, "Power on"},
    };
    // Checked from the highest bit down. Example: state 0x0A has bits 0x08 and 0x02 and gives
    // Started.
    for (const auto& name : names)
        if (state & name.bit)
            return QString::fromLatin1(name.text);
    return QStringLiteral("Unpowered");
}

QString ControllerDeviceState::resetReasonToString(uint32_t resetStatus)
{
    // A zero word, which is the value m_lastResetStatus starts with, gives Unknown instead of the
    // table's first entry.
    if (resetStatus == 0)
        return QStringLiteral("Unknown");
    static const char* const reasons[] = {"Power Up", "Wake Up", "Watchdog", "Software",
                                          "User",     "Brownout", "Unknown",  "Unknown"};
    // Bits 8 to 10 pick the entry. Example: 0x0300 gives index 3, Software; 0x0700 gives index 7,
    // Unknown.
    return QString::fromLatin1(reasons[(resetStatus >> 8) & 0x7]);
}

}  // namespace kl::controllers
