/*
 * Runs one request/response exchange. The constructor copies the packet and can stamp it with a
 * process-wide id, and execute sends it once and waits for a datagram with that id. With a
 * UdpServer, a slot bound to a shared Exchange filters datagrams on the receiver's thread and puts
 * the first match into the exchange's mailbox. With a caller's mailbox, the caller does the
 * feeding. awaitReply then takes from the mailbox in waitCount slices of waitMs.
 */
#include "common/parts/commandexecutor.h"

#include "common/parts/devicereplies.h"
#include "common/parts/icommandsender.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kl::parts {

namespace {
// Shared by every executor, so ids assigned from different threads are distinct; fetch_add returns
// the value before the increment, so the first id handed out is EXECUTOR_REQUEST_ID_FIRST.
std::atomic<uint32_t> nextExecutorId{EXECUTOR_REQUEST_ID_FIRST};
}

CommandExecutor::CommandExecutor(const CommandBase& command, bool assignId, int waitCount, int waitMs)
    : m_command(command), m_waitCount(waitCount), m_waitMs(waitMs), m_exchange(std::make_shared<Exchange>())
{
    if (assignId)
        m_command.setRequestId(nextExecutorId.fetch_add(1));
    // Without assignId the packet keeps the id it already has, such as the fixed id that
    // CommandSetIP sets.
    m_requestId = m_command.requestId();
    m_exchange->requestId = m_requestId;
}

CommandExecutor::~CommandExecutor()
{
    // Disconnecting waits for nothing; a call already running works on the
    // exchange, which it keeps alive.
    std::lock_guard<std::mutex> lock(m_exchange->connectionMutex);
    m_exchange->connection.disconnect();
}

void CommandExecutor::setAcceptedSenders(std::vector<std::string> addresses)
{
    std::lock_guard<std::mutex> lock(m_exchange->connectionMutex);
    m_exchange->acceptedSenders = std::move(addresses);
}

bool CommandExecutor::execute(kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server)
{
    if (!sender || !server)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_exchange->connectionMutex);
        // Reset before the new connection, so a second execute on the same executor can be
        // answered again and a datagram left from an earlier call is not taken.
        m_exchange->answered = false;
        m_exchange->mailbox.clear();
        m_exchange->connection.disconnect();
        // The slot captures its own shared_ptr, so the exchange outlives the executor while a
        // dispatched call is still running.
        std::shared_ptr<Exchange> exchange = m_exchange;
        m_exchange->connection = server->messageReceived.connect(
            [exchange](const std::string& from, const std::vector<unsigned char>& data) {
                exchange->onResponse(from, data);
            });
    }
    // The send's result is ignored; a datagram that never left shows up as a wait that runs out.
    sender->sendCommand(&m_command);
    return awaitReply(m_exchange->mailbox);
}

bool CommandExecutor::execute(kl::ICommandSender* sender, ReplyMailbox& replies, const StopToken& stop)
{
    if (!sender || stop.stopRequested())
        return false;
    replies.clear();
    sender->sendCommand(&m_command);
    return awaitReply(replies, stop);
}

bool CommandExecutor::awaitReply(ReplyMailbox& replies, const StopToken& stop)
{
    // Waiting periods only slice the waiting time; nothing is sent again.
    for (int period = 0; period < m_waitCount; ++period) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
        // Each datagram taken before the deadline is checked, and one under another id is dropped
        // before the next is awaited; for example, waitCount 5 and waitMs 200 wait about one
        // second in all.
        while (replies.take(deadline, m_response, stop)) {
            ReplyTag tag;
            if (readReplyTag(m_response, tag) && tag.requestId == m_requestId)
                return true;
        }
        if (stop.stopRequested())
            break;
    }
    // Cleared so that response() holds no unrelated datagram after a failed wait.
    m_response.clear();
    return false;
}

const std::vector<unsigned char>& CommandExecutor::response() const
{
    return m_response;
}

void CommandExecutor::Exchange::onResponse(const std::string& sender, const std::vector<unsigned char>& data)
{
    ReplyTag tag;
    // Runs on the receiver's thread; datagrams too short for a request id, or carrying another id,
    // are dropped before the lock is taken.
    if (!readReplyTag(data, tag) || tag.requestId != requestId)
        return;
    if (!acceptedSenders.empty() &&
        std::find(acceptedSenders.begin(), acceptedSenders.end(), sender) == acceptedSenders.end())
        return;
    {
        std::lock_guard<std::mutex> lock(connectionMutex);
        // Only the first matching datagram reaches the mailbox, even if the signal delivers more
        // before the disconnect takes effect.
        if (answered)
            return;
        answered = true;
        connection.disconnect();
    }
    mailbox.put(data);
}

}  // namespace kl::parts
