#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/udpserver.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>

using boost::asio::ip::udp;

namespace {

// A receiver on a free loopback port, run on its own thread.
class UdpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_shared<kl::parts::UdpServer>(io, 0);
        server->messageReceived.connect([this](const std::string& sender, const std::vector<unsigned char>& data) {
            std::lock_guard<std::mutex> lock(mutex);
            senders.push_back(sender);
            received.push_back(data);
        });
        thread = std::thread([this] {
            io.run();
            runReturned = true;
        });
        socket.open(udp::v4());
    }
    void TearDown() override
    {
        io.stop();
        thread.join();
        server.reset();
    }
    void send(std::size_t size, unsigned char fill)
    {
        const std::vector<unsigned char> datagram(size, fill);
        socket.send_to(boost::asio::buffer(datagram),
                       udp::endpoint(boost::asio::ip::address_v4::loopback(), server->localPort()));
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }

    boost::asio::io_context io;
    boost::asio::io_context clientIo;
    udp::socket socket{clientIo};
    std::shared_ptr<kl::parts::UdpServer> server;
    std::thread thread;
    // Set when the receiving thread's run() returned: nothing is delivered
    // from then on.
    std::atomic<bool> runReturned{false};
    std::mutex mutex;
    std::vector<std::string> senders;
    std::vector<std::vector<unsigned char>> received;
};

}  // namespace

TEST_F(UdpServerTest, DeliversUpTo2048BytesWholeAndRefusesLongerOnes)
{
    LogCapture log;
    send(2048, 0x11);
    send(2049, 0x22);  // not delivered, not cut
    send(0, 0);        // empty: error line with code 0
    send(3, 0x33);
    ASSERT_TRUE(waitUntil([this] { return count() == 2; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(received[0], std::vector<unsigned char>(2048, 0x11));
    EXPECT_EQ(received[1], std::vector<unsigned char>(3, 0x33));
    EXPECT_EQ(senders[0], "127.0.0.1");
    EXPECT_TRUE(log.contains(QStringLiteral("Error in UdpServer::do_receive: 90 ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error in UdpServer::do_receive: 0 ")));
}

TEST_F(UdpServerTest, ThrowingSlotStopsFurtherDeliveries)
{
    LogCapture log;
    std::atomic<int> calls{0};
    server->messageReceived.connect([&calls](const std::string&, const std::vector<unsigned char>&) {
        ++calls;
        throw std::runtime_error("slot failed");
    });
    send(4, 1);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("UdpServer::do_receive unknown exception")); }));
    send(4, 2);
    // The receiver asks for no further datagram, so its io_context runs
    // out of work.
    ASSERT_TRUE(waitUntil([this] { return runReturned.load(); }));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(count(), 1u);
}

TEST(UdpServer, BindingAPortInUseThrows)
{
    boost::asio::io_context io;
    kl::parts::UdpServer first(io, 0);
    try {
        kl::parts::UdpServer second(io, first.localPort());
        FAIL() << "second bind succeeded";
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("bind", 0), 0u) << e.what();
    }
}
