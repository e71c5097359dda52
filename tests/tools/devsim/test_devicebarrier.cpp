// The barrier between a test and a simulated device against a packet still
// on its way: the device's thread is held, as a loaded machine holds it,
// while a packet and then the barrier's marker reach its socket.

#include "devsim/devicerunner.h"
#include "devsim/devsimprotocol.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/testprinters.h"

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <future>

namespace {

std::vector<uint8_t> setParameter(uint32_t value)
{
    std::vector<uint8_t> packet = devsim::makePacket(26, devsim::KindParameter, 0, 0);
    devsim::put32(&packet[18], 0x40200000);
    devsim::put32(&packet[22], value);
    return packet;
}

// Keeps the runner's thread inside one handler until released (at the
// latest when it goes out of scope, so that the runner can stop).
class HeldThread
{
public:
    explicit HeldThread(devsim::DeviceRunner& runner)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        boost::asio::post(runner.io(), [&held, released = m_release.get_future().share()] {
            held.set_value();
            released.wait();
        });
        isHeld.wait();
    }
    ~HeldThread() { release(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

}  // namespace

TEST(DeviceBarrier, APacketOnItsWayIsSetAsideAndOneSentAfterTheMarkerIsKept)
{
    devsim::DeviceRunner runner;
    devsim::DeviceConfig config;
    config.address = "127.0.0.1";
    config.commandPort = 0;
    devsim::SimulatedDevice& device = runner.addDevice(config);
    runner.start();
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket(io, boost::asio::ip::udp::v4());
    const boost::asio::ip::udp::endpoint to(boost::asio::ip::make_address_v4("127.0.0.1"), device.commandPort());

    HeldThread hold(runner);
    const std::vector<uint8_t> before = setParameter(1);
    const std::vector<uint8_t> after = setParameter(2);
    socket.send_to(boost::asio::buffer(before), to);
    const uint32_t marker = sendDeviceMarker(device);
    socket.send_to(boost::asio::buffer(after), to);
    EXPECT_EQ(device.lastMarker(), 0u) << "nothing handled while the thread is held";
    hold.release();

    const std::vector<devsim::LoggedPacket> marked = awaitDeviceMarker(device, marker);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].bytes, before);
    // The packet sent after the marker is kept, and closes the next
    // barrier's record.
    const std::vector<devsim::LoggedPacket> next = settleDevice(device);
    EXPECT_NE(device.lastMarker(), marker) << "numbered anew on every call";
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].bytes, after);
    EXPECT_TRUE(device.receivedPackets().empty());
    EXPECT_TRUE(device.stats().parameters.empty());
}
