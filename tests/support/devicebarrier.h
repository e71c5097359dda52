#pragma once

// The barrier between a test and a simulated device: whatever the program
// under test sent the device before the barrier has been handled and is set
// aside, whatever comes after is kept.

#include "devsim/devsimprotocol.h"
#include "devsim/simulateddevice.h"
#include "tests/support/devicetestsupport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/socket_base.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Sends a marker numbered anew on every call (see
// SimulatedDevice::lastMarker) to the address and port, with the group
// byte given (not 0: to a broadcast address), and returns its number.
inline uint32_t sendMarker(const std::string& address, unsigned short port, uint8_t group = 0)
{
    static std::atomic<uint32_t> lastNumber{0};
    const uint32_t number = ++lastNumber;
    std::vector<uint8_t> marker = devsim::makePacket(26, devsim::KindParameter, 0, 0);
    marker[0] = group;
    devsim::put32(&marker[18], devsim::MarkerParameter);
    devsim::put32(&marker[22], number);
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket(io, boost::asio::ip::udp::v4());
    if (group != 0)
        socket.set_option(boost::asio::socket_base::broadcast(true));
    socket.send_to(boost::asio::buffer(marker),
                   boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4(address), port));
    return number;
}

// Sends the device a marker and returns its number. A datagram handed to a
// socket for the device before this call reaches the device before the
// marker.
inline uint32_t sendDeviceMarker(const devsim::SimulatedDevice& device)
{
    return sendMarker(device.address(), device.commandPort());
}

// Sends a marker to the broadcast address at the devices' command port,
// where a devsim::BroadcastListener hands it to each of its devices as it
// hands them the packets sent to a group, which only a broadcast marker
// follows in order (the group byte it carries is not the devices' concern:
// no group keeps a device from a marker). Returns its number; await it
// at each device with awaitDeviceMarker. Inside a test namespace only.
inline uint32_t sendBroadcastMarker(const std::string& broadcast, unsigned short port = 13104)
{
    return sendMarker(broadcast, port, 0xFF);
}

// Waits, handling queued signals, until the device has handled the marker
// `number`; returns the packets it logged before that marker (since the
// barrier before), and fails the test when the marker does not come. The
// device's stats and packet log then hold only what came after it.
inline std::vector<devsim::LoggedPacket> awaitDeviceMarker(const devsim::SimulatedDevice& device, uint32_t number)
{
    if (!waitUntil([&] { return device.lastMarker() == number; })) {
        ADD_FAILURE() << "marker " << number << " not handled by the device at " << device.address();
        return {};
    }
    return device.markedPackets();
}

// The barrier: once it returns, every datagram that the program handed to
// a socket for the device before the call has been handled by the device,
// and the device's stats and packet log hold only what it handled after
// (the returned packets are those it logged before). An earlier packet
// still on its way cannot end the wait: only this call's marker does.
// Work the program still holds in its own queues is not on its way yet: a
// test that expects packets waits for them first, then settles.
inline std::vector<devsim::LoggedPacket> settleDevice(const devsim::SimulatedDevice& device)
{
    return awaitDeviceMarker(device, sendDeviceMarker(device));
}

// How many of the logged packets are system commands with this code: the
// packets a settleDevice returned, say, so that "sent once" and "never
// sent" are counted behind a barrier. The host's answers to a pull carry
// the pulled block's code too.
inline int systemCommandsIn(const std::vector<devsim::LoggedPacket>& packets, uint32_t code)
{
    int count = 0;
    for (const devsim::LoggedPacket& packet : packets)
        count += devsim::systemCommandCode(packet.bytes) == code;
    return count;
}
