/*
 * Listens on the wildcard address for broadcast UDP and hands the accepted datagrams to the
 * registered simulated devices. The constructor binds the socket and arms a receive. Each
 * completion filters the packet, notes poll senders under the mutex, and re-arms. The device list
 * and the sender log are shared with other threads only through m_mutex.
 */
#include "devsim/broadcastlistener.h"

#include "devsim/devsimprotocol.h"
#include "devsim/simulateddevice.h"

#include <boost/asio/socket_base.hpp>

namespace devsim {

using boost::asio::ip::udp;

// The 64 KiB buffer holds any UDP payload whole, so a datagram is never cut short.
BroadcastListener::BroadcastListener(boost::asio::io_context& io, unsigned short port)
    : m_socket(io), m_buffer(65536)
{
    m_socket.open(udp::v4());
    // Address reuse lets this socket share the port with the devices' sockets.
    m_socket.set_option(boost::asio::socket_base::reuse_address(true));
    m_socket.set_option(boost::asio::socket_base::broadcast(true));
    // Bind throws boost::system::system_error if the port cannot be taken.
    m_socket.bind(udp::endpoint(udp::v4(), port));
    startReceive();
}

BroadcastListener::~BroadcastListener()
{
    boost::system::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    m_socket.close(ignored);
}

void BroadcastListener::addDevice(SimulatedDevice& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(&device);
}

std::vector<std::string> BroadcastListener::pollSenders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pollSenders;
}

void BroadcastListener::startReceive()
{
    m_socket.async_receive_from(
        boost::asio::buffer(m_buffer), m_from, [this](const boost::system::error_code& error, std::size_t bytes) {
            // Aborted means the socket was closed; returning without re-arming ends the receive
            // chain.
            if (error == boost::asio::error::operation_aborted)
                return;
            // Other errors fall through to re-arm, so one failed receive does not stop the
            // listener.
            const bool packet = !error && bytes >= HeaderSize && m_buffer[1] == Magic &&
                                get32(&m_buffer[2]) == Signature;
            const bool discoveryPoll =
                packet && (get32(&m_buffer[6]) & 0xFFFF) == KindPoll && get32(&m_buffer[14]) == 0;
            const bool groupPacket = packet && m_buffer[0] != 0;
            if (discoveryPoll || groupPacket) {
                std::vector<SimulatedDevice*> devices;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (discoveryPoll)
                        m_pollSenders.push_back(m_from.address().to_string());
                    // Devices are copied and called outside the lock, so a device's handler never
                    // runs while m_mutex is held.
                    devices = m_devices;
                }
                for (SimulatedDevice* device : devices)
                    device->handleDatagram(m_buffer.data(), bytes, m_from);
            }
            startReceive();
        });
}

}  // namespace devsim
