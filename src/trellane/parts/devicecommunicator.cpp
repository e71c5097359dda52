/*
 * Talks to one device over UDP. Commands go out through a shared socket, and replies reach
 * onMessage through the scene's reply router, which sorts them by system code. Status and level
 * replies become signals. Read-back chunks and PEQ acknowledgements go into mailboxes only while
 * readBack or setChannelPeq waits, as marked by m_readBackCode and m_acknowledging. A shared poll
 * scheduler requests levels and status and reports online state from the scanner's last-seen time.
 */
#include "trellane/parts/devicecommunicator.h"

#include "common/logging/logger.h"
#include "common/models/utilities.h"
#include "common/parts/commandexecutor.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/commandsimplepacket.h"
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "common/parts/replymailbox.h"
#include "trellane/parts/commandsetchannelpeq.h"
#include "trellane/parts/commandsocket.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/parts/sharedwhileused.h"

#include <boost/asio/ip/address_v4.hpp>

namespace tl {

namespace {
// The access value given to makeParameterAddress for every address built in this file.
constexpr uint32_t PARAMETER_ACCESS_SET = 1;
// Passed to the read policies as attempts and wait per attempt: a preset read gets 10 waits of 800
// ms, the presets list 10 of 200 ms.
constexpr int PRESET_WAITS = 10;
constexpr std::chrono::milliseconds PRESET_WAIT{800};
constexpr int PRESETS_LIST_WAITS = 10;
constexpr std::chrono::milliseconds PRESETS_LIST_WAIT{200};
// Waits, and milliseconds per wait, given to the command executor for a PEQ block's
// acknowledgement.
constexpr int ACKNOWLEDGE_WAITS = 10;
constexpr int ACKNOWLEDGE_WAIT_MS = 100;

uint32_t parameterAddress(int channel, int node, int band, int param)
{
    return makeParameterAddress(PARAMETER_ACCESS_SET, static_cast<uint32_t>(channel), static_cast<uint32_t>(node),
                                static_cast<uint32_t>(band), static_cast<uint32_t>(param));
}
}  // namespace

DeviceCommunicator::DeviceCommunicator(const QString& address, bool withoutPolling, const DeviceLinks& links)
    : m_address(address), m_replies(links.replies), m_scanner(links.scanner),
      m_readBackReplies(std::make_shared<kl::parts::ReplyMailbox>()),
      m_acknowledgements(std::make_shared<kl::parts::ReplyMailbox>())
{
    // An address that is not IPv4 text leaves the communicator with no socket, route or polling,
    // and isValid reports false because m_lastError is nonzero.
    boost::system::error_code error;
    const auto ip = boost::asio::ip::make_address_v4(address.toStdString(), error);
    if (error) {
        m_lastError = error.value();
        LOG_ERROR() << "Invalid device address" << address;
        return;
    }
    m_endpoint = boost::asio::ip::udp::endpoint(ip, DEVICE_COMMAND_PORT);
    m_socket = sharedWhileUsed<CommandSocket>();
    m_lastError = m_socket->openError().value();
    // On an open failure the pointer is dropped, so later sends report bad_descriptor.
    if (m_socket->openError()) {
        LOG_ERROR() << "Failed to open connection to device " << address;
        m_socket.reset();
        return;
    }
    // The route is keyed by the canonical text from to_string. Its callback captures this, which
    // is why the destructor closes the route first.
    if (m_replies)
        m_route = m_replies->add(ip.to_string(), [this](const std::vector<unsigned char>& data) { onMessage(data); });
    // Polling needs a live scanner for online state; without one, or with withoutPolling, no jobs
    // are scheduled and deviceOnline is never emitted.
    if (!withoutPolling && !m_scanner.expired()) {
        m_scheduler = sharedWhileUsed<PollScheduler>();
        const auto now = Clock::now();
        m_levelJob = m_scheduler->schedule(now, LEVEL_PERIOD, [this] { pollLevels(); });
        // The first status run comes FIRST_ONLINE_CHECK later and only checks the scanner; every
        // later run sends a status request too.
        m_statusJob = m_scheduler->schedule(now + FIRST_ONLINE_CHECK, STATUS_PERIOD,
                                            [this, first = true]() mutable {
                                                pollStatus(!first);
                                                first = false;
                                            });
    }
}

DeviceCommunicator::~DeviceCommunicator()
{
    // The route and both jobs hold callbacks into this object, so they are closed or released
    // here, before its members are destroyed.
    if (m_route)
        m_route->close();
    m_statusJob.reset();
    m_levelJob.reset();
}

bool DeviceCommunicator::isOnline(std::optional<Clock::time_point> lastSeen, Clock::time_point now)
{
    // A datagram heard after `now` was taken counts as online.
    return lastSeen && now - *lastSeen < ONLINE_WINDOW;
}

bool DeviceCommunicator::isValid() const
{
    return m_lastError == 0;
}

bool DeviceCommunicator::sendCommand(const CommandBase* command)
{
    return sendCommandInternal(command);
}

// Every send sets m_lastError, and a success resets it to 0, so isValid follows the latest send; a
// failure also sets m_error until takeError clears it.
bool DeviceCommunicator::sendCommandInternal(const CommandBase* command)
{
    if (!command)
        return false;
    const boost::system::error_code error =
        m_socket ? m_socket->sendTo(*command, m_endpoint) : boost::asio::error::bad_descriptor;
    m_lastError = error.value();
    if (error) {
        m_error = true;
        LOG_ERROR() << "Failed to send command to device. Error" << error.value();
        return false;
    }
    return true;
}

bool DeviceCommunicator::hasError() const
{
    return m_error;
}

// Reads and clears the flag in one atomic step, so an error set between the read and the clear is
// not lost.
bool DeviceCommunicator::takeError()
{
    return m_error.exchange(false);
}

void DeviceCommunicator::identify()
{
    const CommandSystem command(SYS_COMMAND_IDENTIFY);
    sendCommandInternal(&command);
}

bool DeviceCommunicator::requestStatus()
{
    const CommandSystem command(SYS_COMMAND_STATUS);
    return sendCommandInternal(&command);
}

bool DeviceCommunicator::requestLevels()
{
    const CommandSystem command(SYS_COMMAND_CHANNEL_RTA);
    return sendCommandInternal(&command);
}

bool DeviceCommunicator::setPower(bool on)
{
    const CommandSystem command(on ? SYS_COMMAND_POWER_ON : SYS_COMMAND_POWER_OFF);
    return sendCommandInternal(&command);
}

void DeviceCommunicator::loadPreset(int index)
{
    // A negative index would wrap to a large unsigned value, so it is logged and not sent.
    if (index < 0) {
        LOG_ERROR() << "Preset index" << index << "not sent to" << m_address;
        return;
    }
    const CommandSimplePacket command(SYS_COMMAND_LOAD_PRESET, static_cast<uint32_t>(index));
    sendCommandInternal(&command);
}

bool DeviceCommunicator::setGroup(int group)
{
    const CommandSimplePacket command(SYS_COMMAND_SET_GROUP, static_cast<uint32_t>(group));
    return sendCommandInternal(&command);
}

void DeviceCommunicator::setParameter(int channel, int node, float value)
{
    setBandParameter(channel, node, 0, 0, value);
}

void DeviceCommunicator::setBandParameter(int channel, int node, int band, int param, float value)
{
    const CommandSetParameter command(parameterAddress(channel, node, band, param), value);
    sendCommandInternal(&command);
}

void DeviceCommunicator::setIntParameter(int channel, int node, int value)
{
    setIntBandParameter(channel, node, 0, 0, value);
}

void DeviceCommunicator::setIntBandParameter(int channel, int node, int band, int param, int value)
{
    const CommandSetParameter command(parameterAddress(channel, node, band, param), static_cast<uint32_t>(value));
    sendCommandInternal(&command);
}

void DeviceCommunicator::onMessage(const std::vector<unsigned char>& data)
{
    kl::parts::ReplyTag tag;
    if (!kl::parts::readReplyTag(data, tag))
        return;
    // A nonzero upper half of the kind word marks a notice or an error rather than a reply; for an
    // error, that half is logged as a signed number.
    if (tag.kindWord >> 16) {
        // Notices of device-pulled transfers carry a status word of their own.
        if (tag.kindWord != KIND_WORD_PULL_NOTICE)
            LOG_ERROR() << "DeviceCommunicator::onMessage protocol error" << (static_cast<int32_t>(tag.kindWord) >> 16);
        return;
    }
    kl::parts::SystemReplyHead head;
    if (tag.kindWord != PacketKindSystem || !kl::parts::readSystemReplyHead(data, head))
        return;
    const uint32_t code = head.code;
    switch (code) {
    case SYS_COMMAND_UPLOAD_PRESET:
    case SYS_COMMAND_PRESETS_LIST:
        // Chunks are kept only for the read-back in progress: the request id must be the
        // chunked-read one and the code that of the current policy.
        if (head.requestId == REQUEST_ID_CHUNKED_READ && code == m_readBackCode)
            m_readBackReplies->put(data);
        break;
    case SYS_COMMAND_SET_CHANNEL_PEQ:
        // Outside a setChannelPeq wait, acknowledgements are dropped rather than left in the
        // mailbox.
        if (m_acknowledging)
            m_acknowledgements->put(data);
        break;
    case SYS_COMMAND_STATUS:
        onStatusReply(data);
        break;
    case SYS_COMMAND_CHANNEL_RTA:
        onLevelsReply(data);
        break;
    default:
        // A reply nobody waits for: a trace of what the device sent.
        LOG_DEBUG() << "Unsupported system command" << code;
        break;
    }
}

bool DeviceCommunicator::setChannelPeq(int channel, const QByteArray& peqData, const kl::parts::StopToken& stop)
{
    // One block at a time: a second caller waits here, unless stopped.
    const kl::parts::StoppableMutex::Turn turn(m_acknowledgeTurn, stop);
    bool acknowledged = false;
    // Without a reply router no acknowledgement can arrive, so nothing is sent and the call fails.
    if (turn.owns() && m_replies) {
        const CommandSetChannelPeq block(static_cast<uint32_t>(channel), peqData);
        // The executor sends through this communicator and waits on the acknowledgement mailbox,
        // and the flag around the call lets onMessage fill that mailbox.
        kl::parts::CommandExecutor executor(block, true, ACKNOWLEDGE_WAITS, ACKNOWLEDGE_WAIT_MS);
        m_acknowledging = true;
        acknowledged = executor.execute(this, *m_acknowledgements, stop);
        m_acknowledging = false;
    }
    // What a stop cut short is no failure of the device.
    if (!acknowledged && !stop.stopRequested()) {
        m_error = true;
        LOG_ERROR() << "Channel PEQ of channel" << channel << "not acknowledged by" << m_address;
    }
    return acknowledged;
}

kl::parts::BlockReader::Result DeviceCommunicator::readBack(kl::parts::BlockReadPolicy policy, QByteArray& data,
                                                            const kl::parts::StopToken& stop)
{
    // One read-back at a time: a second caller waits here, unless stopped.
    const kl::parts::StoppableMutex::Turn turn(m_readBackTurn, stop);
    // A stop while waiting for the turn returns a result marked stopped, which callers tell apart
    // from a failure.
    if (!turn.owns()) {
        kl::parts::BlockReader::Result stopped;
        stopped.stopped = true;
        return stopped;
    }
    // These settings apply to every read-back, whatever the caller set: a chunk with a bad CRC is
    // requested again, its offset must match the request, and refusals in a row are limited.
    policy.crcError = kl::parts::BlockReadPolicy::CrcError::RequestAgain;
    policy.offsetMustMatchRequest = true;
    policy.maxRefusedInARow = MAX_REFUSED_CHUNKS;
    // onMessage passes on only chunks of this code, so it is set before the reader starts
    // requesting and reset to 0 after.
    m_readBackCode = policy.code;
    kl::parts::BlockReader reader(this, *m_readBackReplies, policy);
    const kl::parts::BlockReader::Result result = reader.read(data, stop);
    m_readBackCode = 0;
    return result;
}

kl::parts::BlockReader::Result DeviceCommunicator::loadPresetFromDevice(QByteArray& preset,
                                                                        const kl::parts::StopToken& stop)
{
    // Cleared first, so no earlier content remains even when the read fails before it starts.
    preset.clear();
    if (!m_replies) {
        // Without the scene's receiver no chunk can come: no point waiting.
        LOG_ERROR() << "Failed to upload preset from device, no receiver for its replies";
        kl::parts::BlockReader::Result result;
        result.error = QStringLiteral("No response from device");
        return result;
    }
    kl::parts::BlockReadPolicy policy;
    policy.code = SYS_COMMAND_UPLOAD_PRESET;
    policy.attempts = PRESET_WAITS;
    policy.waitPerAttempt = PRESET_WAIT;
    policy.timeout = {QStringLiteral("Failed to upload preset from device, timeout"),
                      QStringLiteral("No response from device")};
    policy.maxSize = MAX_PRESET_SIZE;
    policy.tooLarge = {QStringLiteral("Preset from device exceeds %1 bytes").arg(MAX_PRESET_SIZE),
                       QStringLiteral("Preset from device is too large")};
    return readBack(policy, preset, stop);
}

void DeviceCommunicator::stopPolling()
{
    if (m_statusJob)
        m_statusJob->cancel();
    if (m_levelJob)
        m_levelJob->cancel();
}

bool DeviceCommunicator::getPresetsList(PresetsList& list, const kl::parts::StopToken& stop)
{
    kl::parts::BlockReader::Result result;
    QByteArray block;
    if (m_replies) {
        kl::parts::BlockReadPolicy policy;
        policy.code = SYS_COMMAND_PRESETS_LIST;
        policy.attempts = PRESETS_LIST_WAITS;
        policy.waitPerAttempt = PRESETS_LIST_WAIT;
        policy.maxSize = MAX_PRESETS_LIST_SIZE;
        policy.tooLarge = {QStringLiteral("Presets list from device exceeds %1 bytes").arg(MAX_PRESETS_LIST_SIZE),
                           QStringLiteral("Presets list from device is too large")};
        result = readBack(policy, block, stop);
    }
    if (result.stopped)
        return false;
    if (!result.ok) {
        LOG_ERROR() << "Failed to get presets list from device";
        return false;
    }
    // The current preset index is taken from the offset on which the read ended.
    list.names = namesFromBlock(block);
    list.current = static_cast<int>(result.finalOffset);
    return true;
}

void DeviceCommunicator::onStatusReply(const std::vector<unsigned char>& data)
{
    kl::parts::DeviceStatusReply reply;
    if (!kl::parts::readDeviceStatusReply(data, reply))
        return;
    const int status = static_cast<int>(reply.status);
    // The signal fires only when the status differs from the last reply's, so repeated polls cause
    // no signals.
    if (status != m_lastStatus) {
        m_lastStatus = status;
        emit deviceStatusChanged(status);
    }
    // The reset status is optional in the reply; a change in it is only logged, at info level.
    if (reply.hasResetStatus && reply.resetStatus != m_statusDebug) {
        LOG_INFO() << m_address << "Status debug was" << m_statusDebug << "now" << reply.resetStatus;
        m_statusDebug = reply.resetStatus;
    }
}

void DeviceCommunicator::onLevelsReply(const std::vector<unsigned char>& data)
{
    // The reader takes no more entries than the datagram holds, whatever
    // the count promises.
    kl::parts::ChannelLevelsReply reply;
    if (!kl::parts::readChannelLevelsReply(data, reply))
        return;
    for (const auto& [channel, level] : reply.levels)
        emit channelLevelChanged(static_cast<int>(channel), level);
}

void DeviceCommunicator::pollStatus(bool withRequest)
{
    // Exceptions are caught and logged here so that none escapes the scheduler's callback.
    try {
        if (withRequest)
            requestStatus();
        std::optional<Clock::time_point> seen;
        if (auto scanner = m_scanner.lock())
            seen = scanner->lastSeen(m_address);
        // Online state is signalled only on a change; with the scanner gone, seen stays empty and
        // the device counts as offline.
        const int online = isOnline(seen, Clock::now()) ? 1 : 0;
        if (online != m_onlineState) {
            m_onlineState = online;
            emit deviceOnline(online != 0);
        }
    } catch (...) {
        LOG_ERROR() << "Unknown exception in DeviceCommunicator::pollStatus";
    }
}

void DeviceCommunicator::pollLevels()
{
    try {
        // This only sends the request; the levels arrive later through onLevelsReply as
        // channelLevelChanged signals.
        requestLevels();
    } catch (...) {
        LOG_ERROR() << "Unknown exception in DeviceCommunicator::pollLevels";
    }
}

}  // namespace tl
