// End-to-end tests against simulated devices at 10.0.0.x on the protocol's
// fixed ports; run inside a private network namespace.
#include "common/parts/commandsystem.h"
#include "common/parts/devicereplies.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/presetdownloader.h"
#include "tests/support/testprinters.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using kl::Kernel;

namespace {

// Runs two simulated devices, the one the kernel connects to and a stranger, and connects before
// each test; TearDown releases the kernel before stopping the simulators.
class NetnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = &runner.addDevice("10.0.0.2");
        stranger = &runner.addDevice("10.0.0.3");
        runner.start();
        ASSERT_TRUE(Kernel::connectToDevice(3, QStringLiteral("10.0.0.2"), DEVICE_COMMAND_PORT));
    }
    void TearDown() override
    {
        Kernel::release();
        runner.stop();
    }

    devsim::DeviceRunner runner;
    devsim::SimulatedDevice* device = nullptr;
    devsim::SimulatedDevice* stranger = nullptr;
};

}  // namespace

TEST_F(NetnsTest, KeepAliveAndStatusReplyOnTheProtocolPorts)
{
    // The first poll on the real ports is a keep-alive, not a discovery poll.
    ASSERT_TRUE(waitUntil([this] { return device->stats().keepAlives >= 1; }));
    EXPECT_EQ(device->stats().discoveryPolls, 0);

    std::mutex mutex;
    kl::parts::DeviceStatusReply status;
    bool received = false;
    CommandSystem request(SYS_COMMAND_STATUS);
    Kernel::deviceComm()->sendRequest(&request, [&](const std::vector<unsigned char>& reply) {
        std::lock_guard<std::mutex> lock(mutex);
        // readDeviceStatusReply reports whether the reply could be parsed into `status`.
        received = kl::parts::readDeviceStatusReply(reply, status);
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }));
    // The parsed status word is the one the simulator holds.
    EXPECT_EQ(status.status, device->statusWord());
    EXPECT_TRUE(status.hasResetStatus);
}

TEST_F(NetnsTest, RepliesFromAnotherAddressAreDroppedWithoutALogLine)
{
    LogCapture capture;
    std::atomic<int> firstCalls{0};
    CommandSystem first(SYS_COMMAND_STATUS);
    device->setSilent(true);  // the device leaves the first request unanswered
    Kernel::deviceComm()->sendRequest(&first, [&](const std::vector<unsigned char>&) { ++firstCalls; });
    // Waits until the device has received the request it leaves unanswered, so the forged replies
    // cannot arrive before it.
    ASSERT_TRUE(waitUntil([&] {
        const auto ids = device->stats().requestIds;
        return std::find(ids.begin(), ids.end(), first.requestId()) != ids.end();
    }));
    // A status reply forged with the first request's id, sent from the stranger's address to the
    // host.
    std::vector<uint8_t> forged = devsim::makePacket(30, 5, first.requestId(), 12);
    devsim::put32(&forged[18], SYS_COMMAND_STATUS);
    for (int i = 0; i < 50; ++i)
        stranger->sendRaw(forged, "10.0.0.1");

    // The device answers a second request; that answer is dispatched after
    // the stranger's datagrams, which the simulator sent first.
    device->setSilent(false);
    std::atomic<int> secondCalls{0};
    CommandSystem second(SYS_COMMAND_STATUS);
    Kernel::deviceComm()->sendRequest(&second, [&](const std::vector<unsigned char>&) { ++secondCalls; });
    ASSERT_TRUE(waitUntil([&] { return secondCalls.load() == 1; }));
    // None of the fifty forged replies reached the first handler.
    EXPECT_EQ(firstCalls.load(), 0);
    // The first request is still pending, waiting for a reply from its own device.
    EXPECT_EQ(Kernel::deviceComm()->pendingRequestCount(), 1u);  // the first still waits for its device
    // Replies from a stranger are dropped without writing any log line.
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
}

TEST_F(NetnsTest, ReplyPortInUseIsAnErrorNotACrash)
{
    // A transfer still holds the old communicator, so its receiver keeps
    // the reply port.
    auto held = Kernel::deviceComm();
    LogCapture capture;
    // Connecting fails while the old communicator still holds the reply port.
    EXPECT_FALSE(Kernel::connectToDevice(3, QStringLiteral("10.0.0.3"), DEVICE_COMMAND_PORT));
    // After the failure the kernel has no communicator at all.
    EXPECT_FALSE(Kernel::deviceComm());
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to connect to the device")));
    held.reset();
    // Once the last reference is gone, the port is free and connecting succeeds.
    EXPECT_TRUE(Kernel::connectToDevice(3, QStringLiteral("10.0.0.3"), DEVICE_COMMAND_PORT));
}

TEST_F(NetnsTest, PresetRoundTripThroughTheKernel)
{
    const std::vector<uint8_t> preset = randomBytes(6000, 3);
    {
        // The downloader's scope ends before the check, so it is destroyed while the transfer may
        // still be running.
        kl::parts::PresetDownloader download;
        ASSERT_TRUE(download.downloadPreset(toByteArray(preset), false));
    }
    // The device ends up holding exactly the 6000 bytes that were sent.
    ASSERT_TRUE(waitUntil([&] { return device->currentPreset() == preset; }));

    kl::parts::PresetDownloader upload;
    SignalLog log;
    // The connection's context object is the log, so the slot runs on the log's thread.
    QObject::connect(&upload, &kl::parts::PresetDownloader::uploadFinished, &log, [&log] { log.events << "done"; });
    ASSERT_TRUE(upload.uploadPreset());
    ASSERT_TRUE(waitUntil([&log] { return log.events.contains("done"); }));
    // The uploaded bytes equal the preset that was downloaded.
    EXPECT_EQ(upload.data(), toByteArray(preset));
}
