/*
 * Talks to one device over UDP. Commands leave through an unbound socket to the device endpoint,
 * while replies arrive through a UdpServer on the reply port, driven by m_ioService on the service
 * thread, and reach onMessage. sendRequest stamps a request id and files a one-shot handler with a
 * deadline; onMessage routes each accepted reply by that id to the one-shot handler and to any
 * subscription. A second thread sends a poll every keep-alive period and sweeps expired handlers,
 * and one recursive mutex guards both handler maps.
 */
#include "kelvane/parts/udpdevicecomm.h"

#include "common/parts/commandbase.h"
#include "common/parts/commandpoll.h"
#include "common/parts/devicereplies.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/socket_base.hpp>

namespace kl::parts {

UdpDeviceComm::UdpDeviceComm(const std::string& ip, unsigned int port)
    : UdpDeviceComm(ip, port, HOST_REPLY_PORT, KEEP_ALIVE_PERIOD)
{
}

UdpDeviceComm::UdpDeviceComm(const std::string& ip, unsigned int port, unsigned short replyPort,
                             std::chrono::milliseconds keepAlivePeriod)
    : m_deviceEndpoint(boost::asio::ip::make_address_v4(ip), static_cast<unsigned short>(port)),
      m_deviceAddress(m_deviceEndpoint.address().to_string()), m_socket(m_ioService),
      m_keepAlivePeriod(keepAlivePeriod)
{
    // set_option takes no error code, so a socket that failed to open makes it throw.
    boost::system::error_code ignored;
    m_socket.open(boost::asio::ip::udp::v4(), ignored);
    m_socket.set_option(boost::asio::socket_base::reuse_address(true));

    m_server = std::make_shared<UdpServer>(m_ioService, replyPort);
    // Only the device's refused datagrams are worth a log line.
    m_server->setDeviceTest([device = m_deviceAddress](const std::string& sender) { return sender == device; });
    m_messageConnection = m_server->messageReceived.connect(
        [this](const std::string& sender, const std::vector<unsigned char>& data) { onMessage(sender, data); });

    m_serviceThread = std::make_shared<std::thread>([this] { threadProcService(); });
    m_keepAliveThread = std::make_shared<std::thread>([this] { threadProcKeepAlive(); });
}

UdpDeviceComm::~UdpDeviceComm()
{
    // Order matters here. Once disconnected, no reply reaches onMessage, and the service thread is
    // joined before the server it drives is released. Setting m_stopping and notifying wakes the
    // keep-alive thread at once instead of after up to one period.
    m_messageConnection.disconnect();
    m_ioService.stop();
    // When release handed destruction to the service thread, that thread was detached first, so it
    // is not joinable here and never joins itself.
    if (m_serviceThread && m_serviceThread->joinable())
        m_serviceThread->join();
    m_serviceThread.reset();
    m_server.reset();
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCondition.notify_all();
    if (m_keepAliveThread && m_keepAliveThread->joinable())
        m_keepAliveThread->join();
    m_keepAliveThread.reset();
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

std::shared_ptr<UdpDeviceComm> UdpDeviceComm::create(const std::string& ip, unsigned int port,
                                                     unsigned short replyPort,
                                                     std::chrono::milliseconds keepAlivePeriod)
{
    return std::shared_ptr<UdpDeviceComm>(new UdpDeviceComm(ip, port, replyPort, keepAlivePeriod),
                                          &UdpDeviceComm::release);
}

void UdpDeviceComm::release(UdpDeviceComm* comm)
{
    if (comm->m_serviceThread && comm->m_serviceThread->get_id() == std::this_thread::get_id()) {
        // No thread joins itself: the service thread finishes the job once
        // the dispatch that dropped the reference has returned.
        comm->m_releaseOnServiceThread = true;
        // Stopping the context makes run() return once the current handler is done;
        // threadProcService then deletes the object.
        comm->m_ioService.stop();
        return;
    }
    delete comm;
}

bool UdpDeviceComm::sendCommand(const CommandBase* packet)
{
    if (!packet)
        return false;
    boost::system::error_code error;
    // Sent synchronously on the calling thread, not through m_ioService.
    m_socket.send_to(boost::asio::buffer(packet->buffer(), packet->bufferSize()), m_deviceEndpoint, 0, error);
    if (error) {
        LOG_ERROR() << "Failed to send command to device. Error" << error.value();
        return false;
    }
    return true;
}

void UdpDeviceComm::sendRequest(CommandBase* packet, ReplyHandler handler, std::chrono::milliseconds timeout)
{
    if (!packet)
        return;
    if (handler) {
        std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
        const auto now = std::chrono::steady_clock::now();
        sweepExpired(now);
        // Ids stay below the command executor's range; an id that is still
        // waiting for its reply is not handed out again.
        for (std::size_t tries = 0; tries <= COMM_REQUEST_ID_LAST && m_pendingRequests.count(m_nextRequestId); ++tries)
            m_nextRequestId = m_nextRequestId >= COMM_REQUEST_ID_LAST ? COMM_REQUEST_ID_FIRST : m_nextRequestId + 1;
        // The loop above skips ids that are still pending and wraps from COMM_REQUEST_ID_LAST to
        // COMM_REQUEST_ID_FIRST. When its tries run out, the id in hand is used anyway and
        // replaces the older handler filed under it.
        packet->setRequestId(m_nextRequestId);
        // The handler is filed before the packet is sent, so even a reply that comes back at once
        // finds it.
        m_pendingRequests[m_nextRequestId] = PendingRequest{std::move(handler), now + timeout};
        m_nextRequestId = m_nextRequestId >= COMM_REQUEST_ID_LAST ? COMM_REQUEST_ID_FIRST : m_nextRequestId + 1;
    }
    sendCommand(packet);
}

uint64_t UdpDeviceComm::subscribe(uint32_t requestId, const ReplyHandler& handler)
{
    if (!handler)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
    // Tokens start at 1 and only grow, so 0 never names a subscription. Each id holds one
    // subscription; subscribing again replaces the earlier one.
    const uint64_t token = m_nextToken++;
    m_subscriptions[requestId] = Subscription{handler, token};
    return token;
}

void UdpDeviceComm::unsubscribe(uint32_t requestId)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
    m_subscriptions.erase(requestId);
}

void UdpDeviceComm::unsubscribe(uint32_t requestId, uint64_t token)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
    auto subscription = m_subscriptions.find(requestId);
    if (subscription != m_subscriptions.end() && subscription->second.token == token)
        m_subscriptions.erase(subscription);
}

std::size_t UdpDeviceComm::pendingRequestCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
    return m_pendingRequests.size();
}

void UdpDeviceComm::sweepExpired(std::chrono::steady_clock::time_point now)
{
    // A call 50 ms after the last sweep returns at once, while one 100 ms after it sweeps. Every
    // caller holds m_handlersMutex.
    if (now - m_lastSweep < std::chrono::milliseconds(100))
        return;
    m_lastSweep = now;
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end();) {
        if (it->second.deadline <= now)
            it = m_pendingRequests.erase(it);
        else
            ++it;
    }
}

void UdpDeviceComm::onMessage(const std::string& sender, const std::vector<unsigned char>& data)
{
    // Anyone on the network can send here: a stranger's datagram is dropped
    // without a log line, so that it cannot flood the log.
    if (sender != m_deviceAddress)
        return;
    ReplyTag tag;
    if (!readReplyTag(data, tag)) {
        LOG_WARNING() << "Datagram too short for a reply dropped, bytes:" << data.size();
        return;
    }
    // Only status 0 and the two accepted statuses pass; any other status drops the reply for every
    // handler.
    const uint32_t status = replyStatus(tag.kindWord);
    if (status != 0 && status != REPLY_STATUS_ACCEPTED_13 && status != REPLY_STATUS_ACCEPTED_15) {
        LOG_ERROR() << "Device communication error:" << static_cast<int32_t>(tag.kindWord);
        return;
    }
    const uint32_t requestId = tag.requestId;

    std::lock_guard<std::recursive_mutex> lock(m_handlersMutex);
    const auto now = std::chrono::steady_clock::now();
    auto pending = m_pendingRequests.find(requestId);
    if (pending != m_pendingRequests.end()) {
        // The one-shot entry is moved out and erased before its call, so its id is free again, and
        // a reply that comes past the deadline still removes the entry without calling it.
        PendingRequest request = std::move(pending->second);
        m_pendingRequests.erase(pending);
        if (request.deadline > now)
            request.handler(data);
    }
    sweepExpired(now);
    // A reply whose id has both a one-shot handler and a subscription reaches both, the one-shot
    // handler first.
    auto subscription = m_subscriptions.find(requestId);
    if (subscription != m_subscriptions.end()) {
        // A copy is called, so a handler that unsubscribes itself does not destroy the function
        // that is running.
        const ReplyHandler handler = subscription->second.handler;
        handler(data);
    }
}

void UdpDeviceComm::threadProcService()
{
    try {
        m_ioService.run();
    } catch (const std::exception& e) {
        LOG_ERROR() << "UdpDeviceComm::threadProcService exception"
                    << QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LOG_ERROR() << "UdpDeviceComm::threadProcService unknown exception";
    }
    if (m_releaseOnServiceThread) {
        // Detached first, so the destructor that delete runs skips joining the very thread it runs
        // on.
        m_serviceThread->detach();
        delete this;
    }
}

void UdpDeviceComm::threadProcKeepAlive()
{
    try {
        CommandPoll poll;
        std::unique_lock<std::mutex> lock(m_stopMutex);
        while (!m_stopping && !m_ioService.stopped()) {
            // The stop mutex is let go while sending and sweeping, so the destructor can set
            // m_stopping meanwhile.
            lock.unlock();
            // The poll carries no handler, so no request id is stamped into it.
            sendRequest(&poll, nullptr);
            {
                // Sweeps expired one-shot handlers even when nothing else
                // is sent.
                std::lock_guard<std::recursive_mutex> handlersLock(m_handlersMutex);
                sweepExpired(std::chrono::steady_clock::now());
            }
            lock.lock();
            // The predicate lets the destructor's notify end the wait at once; the loop also ends
            // once m_ioService has stopped.
            m_stopCondition.wait_for(lock, m_keepAlivePeriod, [this] { return m_stopping; });
        }
    } catch (const std::exception& e) {
        LOG_ERROR() << "UdpDeviceComm::threadProcKeepAlive exception" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "UdpDeviceComm::threadProcKeepAlive unknown exception";
    }
}

}  // namespace kl::parts
