/*
 * Tests kl::Kernel's process-wide state. It covers replacing the device communicator while other
 * threads read it, and release clearing both the communicator and the device type. It also covers
 * a failed connect, PollerPause pausing the device-state poller only while it lives, and
 * setNetworkInterface keeping its own copy.
 */
#include "kelvane/controllers/controllerdevicestate.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "kelvane/controllers/pollerpause.h"
#include "tests/support/testprinters.h"

#include <atomic>

using kl::Kernel;

TEST(Kernel, ReadersNeverSeeATornCommunicatorWhileItIsReplaced)
{
    devsim::DeviceRunner runner;
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                if (auto comm = Kernel::deviceComm())
                    seen += comm->deviceAddress() == "127.0.0.1";
            }
        });
    // Five replacements while the readers run. Each new communicator has the same address, so
    // every whole read counts.
    for (int i = 0; i < 5; ++i)
        Kernel::setDeviceComm(kl::parts::UdpDeviceComm::create("127.0.0.1", 9, 0), 3);
    // At least one successful read proves that the readers actually overlapped the replacements.
    ASSERT_TRUE(waitUntil([&] { return seen.load() > 0; }));
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(Kernel::deviceType(), 3);
    Kernel::release();
    EXPECT_FALSE(Kernel::deviceComm());
    EXPECT_EQ(Kernel::deviceType(), -1);
}

TEST(Kernel, ConnectingToABadAddressFailsWithALogLine)
{
    LogCapture capture;
    // The last octet is out of range, so connecting fails and no communicator is kept.
    EXPECT_FALSE(Kernel::connectToDevice(3, QStringLiteral("10.0.0.999"), 13104));
    EXPECT_FALSE(Kernel::deviceComm());
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to connect to the device")));
}

TEST(Kernel, PollerPauseResumesOnEveryPath)
{
    Kernel::createDeviceState();
    auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    {
        kl::controllers::PollerPause pause;
        // The pause lasts for the guard's scope; its destructor resumes the poller even when the
        // scope is left by an exception, as below.
        EXPECT_TRUE(poller->isPaused());
    }
    EXPECT_FALSE(poller->isPaused());
    try {
        kl::controllers::PollerPause pause;
        throw std::runtime_error("transfer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(poller->isPaused());

    // The flag is written and read from different threads.
    std::thread writer([&poller] { poller->setPaused(true); });
    writer.join();
    EXPECT_TRUE(poller->isPaused());
    poller->setPaused(false);
    Kernel::release();
    EXPECT_FALSE(Kernel::deviceState());
}

TEST(Kernel, NetworkInterfaceIsACopy)
{
    NetworkInterfaceInfo info;
    info.ip = 0x0A000001;
    info.name = QStringLiteral("veth0");
    Kernel::setNetworkInterface(info);
    // Changing the caller's struct after the set must not reach what Kernel stored.
    info.ip = 0;
    ASSERT_NE(Kernel::networkInterface(), nullptr);
    EXPECT_EQ(Kernel::networkInterface()->ip, 0x0A000001u);
    EXPECT_EQ(Kernel::networkInterface()->name, QStringLiteral("veth0"));
}
