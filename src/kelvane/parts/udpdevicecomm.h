#pragma once

#include "common/parts/icommandsender.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/signals2/connection.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CommandBase;

namespace kl::parts {

class UdpServer;

// The link to the one connected device: sends packets to the device's
// command port, receives its replies on its own receiver, drops what does
// not come from the device or carries an error status, and hands each
// remaining reply, by its request id, to a one-shot handler registered with
// a request or to a standing handler subscribed to that id. Sends a
// keep-alive poll periodically for as long as it exists.
//
// Reply handlers run on the service thread, one datagram at a time, with
// the re-entrant handler lock held: a handler may send, subscribe and
// unsubscribe, but must not wait for anything that needs the service thread.
class UdpDeviceComm : public kl::ICommandSender
{
public:
    using ReplyHandler = std::function<void(const std::vector<unsigned char>&)>;

    static constexpr std::chrono::milliseconds KEEP_ALIVE_PERIOD{2000};
    // A one-shot handler whose reply has not come within this time is
    // dropped without being called.
    static constexpr std::chrono::milliseconds DEFAULT_REQUEST_TIMEOUT{10000};

    // Throws boost::system::system_error when ip is not dotted IPv4 text,
    // the socket option cannot be set or the reply port cannot be bound.
    UdpDeviceComm(const std::string& ip, unsigned int port);
    // replyPort 0 binds a free port (see udpServer()->localPort()).
    UdpDeviceComm(const std::string& ip, unsigned int port, unsigned short replyPort,
                  std::chrono::milliseconds keepAlivePeriod);
    ~UdpDeviceComm() override;
    UdpDeviceComm(const UdpDeviceComm&) = delete;
    UdpDeviceComm& operator=(const UdpDeviceComm&) = delete;

    // Creates a communicator whose last reference may be dropped on any
    // thread, its own service thread included (a reply handler that held
    // the last copy): there the destruction is finished by the service
    // thread itself once the running dispatch has returned.
    static std::shared_ptr<UdpDeviceComm> create(const std::string& ip, unsigned int port,
                                                 unsigned short replyPort = 13105,
                                                 std::chrono::milliseconds keepAlivePeriod = KEEP_ALIVE_PERIOD);

    bool sendCommand(const CommandBase* packet) override;
    // With a handler: stamps the next request id into the packet, registers
    // the handler as one-shot under it, then sends. Without: sends the
    // packet unchanged.
    void sendRequest(CommandBase* packet, ReplyHandler handler,
                     std::chrono::milliseconds timeout = DEFAULT_REQUEST_TIMEOUT);
    // Returns a token that names this subscription (0 for an empty handler).
    uint64_t subscribe(uint32_t requestId, const ReplyHandler& handler);
    // Both return after a handler call that is running on another thread
    // has finished; the removed handler is not called afterwards. The
    // second removes the subscription only while it is still the one that
    // `token` names, not one that replaced it.
    void unsubscribe(uint32_t requestId);
    void unsubscribe(uint32_t requestId, uint64_t token);

    std::shared_ptr<UdpServer> udpServer() const { return m_server; }
    const std::string& deviceAddress() const { return m_deviceAddress; }
    // One-shot handlers still waiting for their reply (expired ones that
    // were not swept yet included).
    std::size_t pendingRequestCount() const;

private:
    struct PendingRequest
    {
        ReplyHandler handler;
        std::chrono::steady_clock::time_point deadline;
    };

    void onMessage(const std::string& sender, const std::vector<unsigned char>& data);
    void threadProcService();
    void threadProcKeepAlive();
    // Drops expired one-shot handlers, at most every 100 ms.
    void sweepExpired(std::chrono::steady_clock::time_point now);
    static void release(UdpDeviceComm* comm);

    boost::asio::io_context m_ioService;
    std::shared_ptr<UdpServer> m_server;
    boost::signals2::connection m_messageConnection;
    boost::asio::ip::udp::endpoint m_deviceEndpoint;
    std::string m_deviceAddress;
    boost::asio::ip::udp::socket m_socket;
    std::shared_ptr<std::thread> m_serviceThread;
    uint32_t m_nextRequestId = 1;
    std::map<uint32_t, PendingRequest> m_pendingRequests;
    mutable std::recursive_mutex m_handlersMutex;
    struct Subscription
    {
        ReplyHandler handler;
        uint64_t token = 0;
    };
    std::map<uint32_t, Subscription> m_subscriptions;
    uint64_t m_nextToken = 1;
    std::shared_ptr<std::thread> m_keepAliveThread;
    std::chrono::steady_clock::time_point m_lastSweep;
    std::chrono::milliseconds m_keepAlivePeriod;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_stopping = false;
    // Set when the last reference was dropped on the service thread.
    bool m_releaseOnServiceThread = false;
};

}  // namespace kl::parts
