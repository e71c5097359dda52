// A test's hold on a simulated device's answers: replies of one command
// code are kept back while others go out, and leave in order on release,
// a silent device's too.

#include "devsim/devicerunner.h"
#include "devsim/devsimprotocol.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/testprinters.h"

#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

namespace {

using boost::asio::ip::udp;

// A host on loopback that asks the device and reads its answers' ids.
class Host
{
public:
    explicit Host(devsim::SimulatedDevice& device)
        : m_socket(m_io, udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0)),
          m_device(boost::asio::ip::make_address_v4("127.0.0.1"), device.commandPort())
    {
        device.setReplyPort(m_socket.local_endpoint().port());
        // A reply that does not come ends the read instead of blocking it.
        timeval timeout{EXPECTED_WITHIN_MS / 1000, 0};
        setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void ask(uint32_t code, uint32_t requestId)
    {
        std::vector<uint8_t> request = devsim::makePacket(22, devsim::KindSystem, requestId, 4);
        devsim::put32(&request[18], code);
        m_socket.send_to(boost::asio::buffer(request), m_device);
    }

    // The request id of the next answer; 0 when none came.
    uint32_t nextAnswerId()
    {
        std::vector<uint8_t> buffer(2048);
        udp::endpoint from;
        boost::system::error_code error;
        const std::size_t size = m_socket.receive_from(boost::asio::buffer(buffer), from, 0, error);
        return error || size < devsim::HeaderSize ? 0 : devsim::get32(&buffer[10]);
    }

private:
    boost::asio::io_context m_io;
    udp::socket m_socket;
    udp::endpoint m_device;
};

}  // namespace

TEST(HeldReplies, KeptBackUntilReleasedThenSentInOrder)
{
    devsim::DeviceRunner runner;
    devsim::DeviceConfig config;
    config.address = "127.0.0.1";
    config.commandPort = 0;
    devsim::SimulatedDevice& device = runner.addDevice(config);
    runner.start();
    Host host(device);

    device.holdReplies(devsim::CodeStatus);
    host.ask(devsim::CodeStatus, 1);
    host.ask(devsim::CodeStatus, 2);
    host.ask(devsim::CodeChannelRta, 3);
    EXPECT_EQ(host.nextAnswerId(), 3u) << "another code's answer goes out";
    ASSERT_TRUE(waitWithoutEvents([&] { return device.heldReplyCount() == 2; }));

    device.setSilent(true);
    device.releaseHeldReplies();
    EXPECT_EQ(host.nextAnswerId(), 1u);
    EXPECT_EQ(host.nextAnswerId(), 2u);
    EXPECT_EQ(device.heldReplyCount(), 0u);

    // Released: the next answer is not kept back.
    device.setSilent(false);
    host.ask(devsim::CodeStatus, 4);
    EXPECT_EQ(host.nextAnswerId(), 4u);
}
