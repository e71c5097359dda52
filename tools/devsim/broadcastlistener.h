#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

class SimulatedDevice;

// Hears the discovery polls broadcast to the command port, which a device
// socket bound to its own address never sees, and hands each to every
// device added; each device answers from its own address. Binds
// 0.0.0.0:port with address reuse beside the devices' sockets. Only
// discovery polls (kind 1, length field 0) and packets sent to a group
// (group byte not 0; each device keeps those of its own group) are passed
// on. Handling runs on
// the io_context's thread; destroy the listener only when the io_context is
// not running, like the devices.
class BroadcastListener
{
public:
    explicit BroadcastListener(boost::asio::io_context& io, unsigned short port = 13104);
    ~BroadcastListener();
    BroadcastListener(const BroadcastListener&) = delete;
    BroadcastListener& operator=(const BroadcastListener&) = delete;

    void addDevice(SimulatedDevice& device);
    // The sender address of every discovery poll heard, in order.
    std::vector<std::string> pollSenders() const;

private:
    void startReceive();

    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_from;
    std::vector<uint8_t> m_buffer;
    mutable std::mutex m_mutex;
    std::vector<SimulatedDevice*> m_devices;
    std::vector<std::string> m_pollSenders;
};

}  // namespace devsim
