// Discovery against simulated devices at 10.0.0.x, and the drain of the
// discovery port; runs inside a test namespace.
#include "tests/support/logcapture.h"
#include "tests/support/tempsettings.h"
#include "devsim/udpcounters.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/parts/tlnettestsupport.h"
#include "trellane/parts/responseslistener.h"

#include <QTest>

#include <boost/asio/ip/udp.hpp>

#include <algorithm>
#include <chrono>

using tl::NetworkScanner;
using Pairs = std::vector<RecordingSink::Pair>;

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// Three devices answering discovery polls: 10.0.0.2 (type 1, named
// "Stage" by the user), 10.0.0.3 (type 0) and 10.0.0.4 (type 7).
class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings names(TempSettingsEnvironment::devicesMetaFile(), QSettings::IniFormat);
        names.clear();
        names.setValue(QStringLiteral("10.0.0.2"), QStringLiteral("Stage"));
        names.sync();
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        for (const auto& [address, type] : {std::pair{"10.0.0.2", 1u}, {"10.0.0.3", 0u}, {"10.0.0.4", 7u}}) {
            devices.push_back(&runner.addDevice(deviceConfig(address, type)));
            listener->addDevice(*devices.back());
        }
        runner.start();
    }
    void TearDown() override
    {
        runner.stop();
        listener.reset();
    }

    static const Pairs& expectedDevices()
    {
        static const Pairs pairs = {{"M3xV: Stage", "10.0.0.2"}, {"5817", "10.0.0.3"}, {"Unknown", "10.0.0.4"}};
        return pairs;
    }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    std::vector<devsim::SimulatedDevice*> devices;
};

// The barrier of the scanner's receiver: once it returns, every datagram
// that reached port 13106 before the call has been handled. A stranger's
// short datagram, handled in turn with the others, logs a line of its own.
void settleScanner(LogCapture& log)
{
    const int before = log.messages().filter("Invalid replay on poll request.Reply size =  7").size();
    RawSender("10.0.0.16").send(std::vector<uint8_t>(7, 0), "10.0.0.1", HOST_POLL_REPLY_PORT);
    ASSERT_TRUE(waitUntil(
        [&] { return log.messages().filter("Invalid replay on poll request.Reply size =  7").size() == before + 1; }));
}

// Silences the device and returns once whatever it answered before is
// with the scanner: a poll it no longer answered has been handled by the
// device added before it (the listener hands each poll to the devices in
// order), and the scanner's receiver has handled what came before.
void silence(devsim::SimulatedDevice& device, devsim::SimulatedDevice& addedBefore, LogCapture& log)
{
    device.setSilent(true);
    const int polls = device.stats().discoveryPolls;
    ASSERT_TRUE(waitUntil([&] { return addedBefore.stats().discoveryPolls >= polls + 2; }));
    settleScanner(log);
}

Pairs byAddress(Pairs pairs)
{
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return pairs;
}

}  // namespace

TEST_F(ScannerTest, ListsDevicesByTypeAndUserNameFromPollsOfTheChosenInterface)
{
    RecordingSink list;
    NetworkScanner scanner(testInterface());
    scanner.setDevicesList(&list);
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 3; }));
    EXPECT_EQ(byAddress(list.rows()), expectedDevices());
    EXPECT_TRUE(scanner.lastSeen(QStringLiteral("10.0.0.3")).has_value());
    EXPECT_FALSE(scanner.lastSeen(QStringLiteral("10.0.0.9")).has_value());

    // Every poll is the 18-byte discovery poll, from 10.0.0.1, twice a second.
    const auto first = devices[0]->stats().discoveryPolls;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return devices[0]->stats().discoveryPolls >= first + 4; }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    EXPECT_LE(elapsed, std::chrono::milliseconds(3000));
    const std::vector<uint8_t> poll = {0x00, 0x5A, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const auto packets = devices[0]->receivedPackets();
    EXPECT_TRUE(std::all_of(packets.begin(), packets.end(), [&](const auto& p) { return p.bytes == poll; }));
    const auto senders = listener->pollSenders();
    EXPECT_TRUE(std::all_of(senders.begin(), senders.end(), [](const auto& s) { return s == "10.0.0.1"; }));
    scanner.setDevicesList(nullptr);
}

TEST_F(ScannerTest, AttachingAListReplaysTheKnownDevicesAndADetachedOneGetsNothing)
{
    auto& late = runner.addDevice(deviceConfig("10.0.0.5", 2));
    late.setSilent(true);
    listener->addDevice(late);

    NetworkScanner scanner(testInterface());
    ASSERT_TRUE(waitUntil([&] { return scanner.lastSeen(QStringLiteral("10.0.0.4")).has_value(); }));
    ASSERT_TRUE(waitUntil([&] {
        return scanner.lastSeen(QStringLiteral("10.0.0.2")) && scanner.lastSeen(QStringLiteral("10.0.0.3"));
    }));
    RecordingSink list;
    scanner.setDevicesList(&list);
    EXPECT_EQ(list.direct(), expectedDevices());  // in address order, at once
    EXPECT_TRUE(list.requests().empty());

    scanner.setDevicesList(nullptr);
    late.setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return scanner.lastSeen(QStringLiteral("10.0.0.5")).has_value(); }));
    EXPECT_TRUE(list.requests().empty());
    EXPECT_EQ(list.direct().size(), 3u);
}

TEST_F(ScannerTest, ASilencedDeviceIsForgottenElevenSecondsAfterItsLastReplyAndComesBack)
{
    RecordingSink list;
    NetworkScanner scanner(testInterface());
    scanner.setDevicesList(&list);
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 3; }));

    // The poll in flight may still be answered: take the last reply seen
    // once it is with the scanner.
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(silence(*devices[1], *devices[0], log));
    const auto heard = scanner.lastSeen(QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(heard);
    ASSERT_TRUE(waitUntil([&] { return !list.removals().empty(); }, 15000));
    const auto forgotten = std::chrono::steady_clock::now();
    EXPECT_EQ(list.removals(), (Pairs{{"5817", "10.0.0.3"}}));
    EXPECT_FALSE(scanner.lastSeen(QStringLiteral("10.0.0.3")));
    // Eleven seconds as the program's behaviour has it, not the constant
    // under test; the scan's 500 ms turns may add up to one turn.
    const auto afterMs = std::chrono::duration_cast<std::chrono::milliseconds>(forgotten - *heard).count();
    EXPECT_GE(afterMs, 11000);
    EXPECT_LT(afterMs, 13000);
    EXPECT_TRUE(scanner.lastSeen(QStringLiteral("10.0.0.2")));

    devices[1]->setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 4; }));
    EXPECT_EQ(list.rows().back(), (RecordingSink::Pair{"5817", "10.0.0.3"}));
    scanner.setDevicesList(nullptr);
}

TEST_F(ScannerTest, ANewAddressNeedsAFullReplyAKnownOneIsKeptByAnyDatagram)
{
    RecordingSink list;
    LogCapture log;
    NetworkScanner scanner(testInterface());
    scanner.setDevicesList(&list);
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 3; }));

    RawSender stranger("10.0.0.9");
    stranger.send(std::vector<uint8_t>(49, 0), "10.0.0.1", HOST_POLL_REPLY_PORT);
    stranger.send(std::vector<uint8_t>(51, 0), "10.0.0.1", HOST_POLL_REPLY_PORT);
    ASSERT_TRUE(waitUntil([&] { return log.messages().filter("Invalid replay on poll request").size() == 2; }));
    EXPECT_TRUE(log.contains("Invalid replay on poll request.Reply size =  49"));
    EXPECT_TRUE(log.contains("Invalid replay on poll request.Reply size =  51"));
    EXPECT_FALSE(scanner.lastSeen(QStringLiteral("10.0.0.9")));

    // A silent device stays known while other datagrams come from its
    // address: none of its own replies is left to keep it.
    ASSERT_NO_FATAL_FAILURE(silence(*devices[2], *devices[1], log));
    RawSender known("10.0.0.4");
    const auto before = scanner.lastSeen(QStringLiteral("10.0.0.4"));
    ASSERT_TRUE(before);
    known.send(std::vector<uint8_t>(3, 0), "10.0.0.1", HOST_POLL_REPLY_PORT);
    ASSERT_TRUE(waitUntil([&] { return scanner.lastSeen(QStringLiteral("10.0.0.4")) > before; }));
    EXPECT_EQ(list.rows().size(), 3u);
    scanner.setDevicesList(nullptr);
}

TEST(ScannerBound, NewAddressesBeyondTheBoundAreIgnoredWithOneLogLine)
{
    RecordingSink list;
    LogCapture log;
    NetworkScanner scanner(NetworkInterfaceInfo{});
    scanner.setDevicesList(&list);
    std::vector<uint8_t> reply(50, 0);
    const int total = NetworkScanner::MAX_DEVICES + 5;
    const uint32_t first = QHostAddress(QStringLiteral("127.1.0.1")).toIPv4Address();
    // In batches the receive buffer holds, each waited for.
    for (int sent = 0; sent < total;) {
        const int batch = std::min(100, total - sent);
        for (int i = 0; i < batch; ++i, ++sent) {
            const std::string from = QHostAddress(first + static_cast<uint32_t>(sent)).toString().toStdString();
            RawSender(from.c_str()).send(reply, "127.0.0.1", HOST_POLL_REPLY_PORT);
        }
        const std::size_t expected = std::min(sent, NetworkScanner::MAX_DEVICES);
        ASSERT_TRUE(waitUntil([&] { return list.rows().size() == expected; })) << sent;
    }
    const QString last = QHostAddress(first + total - 1).toString();
    // The last batch's datagrams past the bound are handled once a later
    // one from a known address is.
    const auto known = scanner.lastSeen(QStringLiteral("127.1.0.1"));
    ASSERT_TRUE(known);
    RawSender("127.1.0.1").send(reply, "127.0.0.1", HOST_POLL_REPLY_PORT);
    ASSERT_TRUE(waitUntil([&] { return scanner.lastSeen(QStringLiteral("127.1.0.1")) > known; }));
    EXPECT_EQ(log.messages().filter("new ones are ignored").size(), 1);
    EXPECT_EQ(list.rows().size(), std::size_t(NetworkScanner::MAX_DEVICES));
    EXPECT_FALSE(scanner.lastSeen(last));
    EXPECT_TRUE(scanner.lastSeen(QStringLiteral("127.1.0.1")));
    scanner.setDevicesList(nullptr);
}

TEST_F(ScannerTest, TheReplyPortIsNeverSharedAndALaterListenerStaysIdle)
{
    RecordingSink list;
    LogCapture log;
    NetworkScanner scanner(testInterface());
    scanner.setDevicesList(&list);
    ASSERT_TRUE(scanner.isReceiving());

    tl::ResponsesListener listener;
    EXPECT_FALSE(listener.isDraining());
    EXPECT_EQ(log.messages().filter("Failed to bind UDP socket").size(), 1);

    // Not even a socket asking to share the port gets it.
    using boost::asio::ip::udp;
    boost::asio::io_context io;
    for (const char* address : {"0.0.0.0", "10.0.0.1"}) {
        udp::socket thief(io);
        thief.open(udp::v4());
        thief.set_option(udp::socket::reuse_address(true));
        const int on = 1;
        ASSERT_EQ(setsockopt(thief.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on), 0);
        boost::system::error_code error;
        thief.bind(udp::endpoint(boost::asio::ip::make_address_v4(address), HOST_POLL_REPLY_PORT), error);
        EXPECT_EQ(error, boost::asio::error::address_in_use) << address;
    }

    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 3; }));
    scanner.setDevicesList(nullptr);
}

TEST(ResponsesListenerAlone, DrainsEveryDatagramWhenNoScannerHoldsThePort)
{
    tl::ResponsesListener listener;
    ASSERT_TRUE(listener.isDraining());
    RawSender sender("10.0.0.7");
    for (std::size_t size : {0, 1, 50, 3000})
        sender.send(std::vector<uint8_t>(size, 0xAB), "10.0.0.1", HOST_POLL_REPLY_PORT);
    // Queued while no event is handled, then read away by the event loop.
    auto queued = [] { return devsim::udpSocketCounters(HOST_POLL_REPLY_PORT).receiveQueue; };
    ASSERT_TRUE(waitWithoutEvents([&] { return queued() > 0; }));
    EXPECT_TRUE(waitUntil([&] { return queued() == 0; }));
}

TEST(ScannerTeardown, DestroyingScannersDoesNotWaitForTheirPollPeriod)
{
    // Each is destroyed right after its first poll, at the start of its
    // 500 ms pause; a pause that could not be cut would take 5 s in all.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        NetworkScanner scanner(testInterface());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}
