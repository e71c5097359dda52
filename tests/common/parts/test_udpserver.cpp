#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/udpserver.h"
#include "tests/support/testprinters.h"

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

TEST_F(UdpServerTest, ASlotThatThrowsIsLoggedAndReceivingGoesOn)
{
    LogCapture log;
    std::atomic<int> calls{0};
    server->messageReceived.connect([&calls](const std::string&, const std::vector<unsigned char>&) {
        const int call = ++calls;
        if (call == 1)
            throw std::runtime_error("slot failed");
        if (call == 2)
            throw 42;
    });
    send(4, 1);
    send(4, 2);
    send(4, 3);
    // Slots run in the order they were connected: the fixture's counts a
    // datagram before this one is called for it, so the last call, not the
    // count, tells that the receiving thread is done with the third.
    ASSERT_TRUE(waitUntil([&calls] { return calls.load() == 3; }));
    EXPECT_EQ(count(), 3u);
    EXPECT_TRUE(log.contains(QStringLiteral("UdpServer::do_receive exception \"slot failed\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("UdpServer::do_receive unknown exception")));
    EXPECT_FALSE(runReturned.load());
}

TEST_F(UdpServerTest, RefusedDatagramsAreLoggedOnceAMinuteFromADeviceAndNeverFromAStranger)
{
    const auto lines = [](const LogCapture& log, const char* text) {
        return log.messages().filter(QString::fromLatin1(text)).size();
    };
    // The sender here is 127.0.0.1: first a stranger, then the device. A
    // stranger's refusals leave nothing behind that would hold back the
    // device's first line.
    const struct
    {
        const char* device;
        int linesPerKind;
    } cases[] = {{"127.0.0.9", 0}, {"127.0.0.1", 1}};
    std::size_t delivered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        LogCapture log;
        server->setDeviceTest([device = std::string(c.device)](const std::string& sender) { return sender == device; });
        for (int i = 0; i < 5; ++i) {
            send(kl::parts::UdpServer::MAX_DATAGRAM_SIZE + 1 + i, 0x22);
            send(0, 0);
        }
        // Datagrams are handled in order: once this one is delivered, the
        // refused ones before it have been handled.
        send(3, 0x33);
        ASSERT_TRUE(waitUntil([&] { return count() == delivered + 1; }));
        delivered = count();
        EXPECT_EQ(lines(log, "Error in UdpServer::do_receive: 90 "), c.linesPerKind);
        EXPECT_EQ(lines(log, "Error in UdpServer::do_receive: 0 "), c.linesPerKind);
    }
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
