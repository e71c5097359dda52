/*
 * Discovers devices in two parts. A scanning thread broadcasts a poll on a fixed period, and a
 * receiver, driven by a service thread that runs m_io, collects the replies. Replies fill a map
 * keyed by sender address with each device's name and last-seen time. A sweep after every poll
 * drops entries older than EXPIRY. When a sink is attached, each insertion and removal is passed
 * to it while the map lock is held, so the sink follows the map. lastSeen answers other threads
 * from the same map.
 */
#include "trellane/parts/networkscanner.h"

#include "common/logging/logger.h"
#include "common/models/modelpreset.h"
#include "common/parts/commandpoll.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "trellane/parts/idiscovereddevicessink.h"
#include "trellane/parts/pollscheduler.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

namespace tl {

namespace {
constexpr std::size_t POLL_REPLY_SIZE = 50;
// Devices answer discovery polls sent to this address only.
constexpr const char* POLL_DESTINATION = "10.255.255.255";
}  // namespace

NetworkScanner::NetworkScanner(const NetworkInterfaceInfo& networkInterface) : m_interface(networkInterface)
{
    try {
        // A throw from creating or configuring the receiver is caught below and leaves m_receiver
        // empty; polling still starts.
        m_receiver = std::make_shared<kl::parts::UdpServer>(m_io, HOST_POLL_REPLY_PORT);
        const int granted = m_receiver->setReceiveBufferSize(RECEIVE_BUFFER_BYTES);
        // The kernel may grant less than asked; the shortfall is only logged.
        if (granted < RECEIVE_BUFFER_BYTES)
            LOG_INFO() << "Discovery replies: receive buffer of" << granted << "bytes (asked for"
                       << RECEIVE_BUFFER_BYTES << ", the kernel's net.core.rmem_max caps it)";
        m_receiver->messageReceived.connect(
            [this](const std::string& sender, const std::vector<unsigned char>& data) { onPollReplay(sender, data); });
    } catch (const std::exception& e) {
        m_receiver.reset();
        LOG_ERROR() << "NetworkScanner: no discovery replies, port" << HOST_POLL_REPLY_PORT << "unavailable:"
                    << QString::fromLocal8Bit(e.what());
    }
    // Without a receiver no service thread runs, but the scanning thread still sends polls.
    if (m_receiver)
        m_serviceThread = std::thread(&NetworkScanner::threadProcService, this);
    m_scanningThread = std::thread(&NetworkScanner::threadProcScanning, this);
}

NetworkScanner::~NetworkScanner()
{
    {
        // m_stopping is set under m_stopMutex so the scanning thread's predicate wait cannot miss
        // the wake-up between its check and its sleep.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCondition.notify_all();
    // The scanning thread is joined before m_io is stopped. The receiver is reset only after the
    // service thread has returned, so no reply handler runs during the reset.
    if (m_scanningThread.joinable())
        m_scanningThread.join();
    m_io.stop();
    if (m_serviceThread.joinable())
        m_serviceThread.join();
    m_receiver.reset();
}

std::optional<NetworkScanner::Clock::time_point> NetworkScanner::lastSeen(const QString& address) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto found = m_devices.constFind(address);
    if (found == m_devices.constEnd())
        return std::nullopt;
    return found->lastSeen;
}

void NetworkScanner::setDevicesList(IDiscoveredDevicesSink* list)
{
    // Both locks are held, in the map-then-list order used everywhere, while the new list is
    // filled. This keeps a reply or a sweep from adding or removing a device between this snapshot
    // and later requests. QMap iterates in key order, which gives the address-text order.
    std::lock_guard<std::mutex> mapLock(m_mapMutex);
    std::lock_guard<std::mutex> listLock(m_listMutex);
    m_list = list;
    if (!m_list)
        return;
    for (const DiscoveredDevice& device : qAsConst(m_devices))
        m_list->addDevice(device.name, device.address);
}

void NetworkScanner::onPollReplay(const std::string& sender, const std::vector<unsigned char>& data)
{
    const QString key = QString::fromStdString(sender);
    const auto now = Clock::now();
    std::lock_guard<std::mutex> mapLock(m_mapMutex);
    auto known = m_devices.find(key);
    if (known != m_devices.end()) {
        // Any datagram keeps a known device alive.
        known->lastSeen = now;
        return;
    }
    kl::parts::PollReply reply;
    // An unknown sender is added only when it sends exactly POLL_REPLY_SIZE bytes that parse as a
    // poll reply.
    if (data.size() != POLL_REPLY_SIZE || !kl::parts::readPollReply(data, reply)) {
        LOG_ERROR() << "Invalid replay on poll request.Reply size = " << int(data.size());
        return;
    }
    // At the cap the error is logged once. removeDevice clears m_fullLogged, so the log comes back
    // if the map fills again after an address expires.
    if (m_devices.size() >= MAX_DEVICES) {
        if (!m_fullLogged)
            LOG_ERROR() << "Discovered devices:" << MAX_DEVICES << "addresses known, new ones are ignored";
        m_fullLogged = true;
        return;
    }
    // The name is the device type's name, followed by ": " and the stored name when m_names holds
    // one for the address.
    QString name = kl::models::ModelPreset::deviceTypeName(static_cast<int>(reply.deviceType));
    if (m_names.contains(key))
        name += QStringLiteral(": ") + m_names.value(key);
    m_devices.insert(key, DiscoveredDevice{key, name, now});

    // The list lock is taken while the map lock is still held. This keeps the lock order, and no
    // sweep can remove the new entry before its add request goes out.
    std::lock_guard<std::mutex> listLock(m_listMutex);
    if (m_list)
        m_list->requestAddDevice(name, key);
}

void NetworkScanner::removeStaleDevices()
{
    const auto now = Clock::now();
    std::lock_guard<std::mutex> mapLock(m_mapMutex);
    QStringList stale;
    // Addresses are collected first and removed afterwards, because erasing during the loop would
    // invalidate it. Example: a device last seen at 0 s and swept at 11.2 s has an age of at least
    // 11 s, so it is removed.
    for (const DiscoveredDevice& device : qAsConst(m_devices)) {
        // A datagram that came in after `now` was taken gives a negative age.
        if (now - device.lastSeen >= EXPIRY)
            stale << device.address;
    }
    for (const QString& address : qAsConst(stale))
        removeDevice(address);
}

void NetworkScanner::removeDevice(const QString& address)
{
    std::lock_guard<std::mutex> listLock(m_listMutex);
    const auto found = m_devices.find(address);
    if (found == m_devices.end())
        return;
    // The sink gets the same name and address texts the device was added with, because it matches
    // rows by both.
    if (m_list)
        m_list->removeDevice(found->name, found->address);
    m_devices.erase(found);
    m_fullLogged = false;
}

void NetworkScanner::threadProcScanning()
{
    using boost::asio::ip::udp;
    try {
        // The socket only uses m_io as its owner; send_to is synchronous, so polling does not
        // depend on the service thread.
        udp::socket socket(m_io);
        boost::system::error_code pending;
        socket.open(udp::v4(), pending);
        if (pending) {
            LOG_ERROR() << "Failed to open broadcast socket" << QString::fromStdString(pending.message());
            return;
        }
        // These set_option calls throw on failure, which ends the thread through the catch below,
        // and then no polls go out.
        socket.set_option(udp::socket::reuse_address(true));
        socket.set_option(boost::asio::socket_base::broadcast(true));
        if (m_interface.ip != 0) {
            // Broadcasts leave through the interface that owns the socket's
            // source address; the multicast-interface option alone does not
            // steer them. A failure stays pending for the first cycle's log.
            const boost::asio::ip::address_v4 interfaceAddress(m_interface.ip);
            socket.set_option(boost::asio::ip::multicast::outbound_interface(interfaceAddress), pending);
            if (!pending)
                socket.bind(udp::endpoint(interfaceAddress, 0), pending);
        }
        const udp::endpoint destination(boost::asio::ip::make_address_v4(POLL_DESTINATION), DEVICE_COMMAND_PORT);
        const CommandPoll poll(CommandPoll::DISCOVERY_LENGTH);

        // The first poll goes out at once. nextDue then keeps the cadence, and after a stall it
        // restarts the cadence instead of sending a burst.
        auto next = Clock::now();
        for (;;) {
            // Any error is logged at the top of the next cycle and then cleared. This covers both
            // an interface-setup error and the previous send's error.
            if (pending) {
                LOG_ERROR() << "Failed to send poll request:" << QString::fromStdString(pending.message())
                            << QString::fromStdString(destination.address().to_string()) << destination.port();
                pending.clear();
            }
            socket.send_to(boost::asio::buffer(poll.buffer(), poll.bufferSize()), destination, 0, pending);
            removeStaleDevices();

            next = PollScheduler::nextDue(next, POLL_PERIOD);
            std::unique_lock<std::mutex> lock(m_stopMutex);
            // True only when m_stopping is set, which ends the loop; a timeout falls through to
            // the next poll.
            if (m_stopCondition.wait_until(lock, next, [this] { return m_stopping; }))
                break;
        }
        boost::system::error_code ignored;
        socket.close(ignored);
    } catch (const std::exception& e) {
        LOG_ERROR() << "NetworkScanner::threadProcScanning error:" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "NetworkScanner::threadProcScanning unknown exception";
    }
}

void NetworkScanner::threadProcService()
{
    try {
        // Runs until the destructor stops m_io, delivering replies to onPollReplay on this thread.
        m_io.run();
    } catch (const std::exception& e) {
        LOG_ERROR() << "NetworkScanner::threadProcService error:" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "NetworkScanner::threadProcService unknown exception";
    }
}

}  // namespace tl
