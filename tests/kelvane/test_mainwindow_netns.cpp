// The main window against simulated devices inside the test's own network
// namespace: discovery by broadcast, connecting, reading the device's
// preset and editing it live.

#include "common/forms/doublespinex.h"
#include "common/forms/formdeviceslist.h"
#include "common/forms/valueinput.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/linktestsupport.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>
#include <QUdpSocket>

#include <arpa/inet.h>

#include <fstream>
#include <iterator>

using kl::Kernel;

namespace {
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

uint32_t ipv4(const char* text)
{
    return ntohl(inet_addr(text));
}

void useVeth0()
{
    NetworkInterfaceInfo info;
    info.ip = ipv4("10.0.0.1");
    info.netmask = ipv4("255.0.0.0");
    info.broadcast = ipv4("10.255.255.255");
    info.name = info.humanReadableName = QStringLiteral("veth0");
    Kernel::setNetworkInterface(info);
}

// Picks the device at `address` once the list shows `count` devices.
kl::controllers::ControllerDevicesScanner::DialogRunner pick(int count, const QString& address)
{
    return [count, address](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        if (!waitUntil([&] { return tree->topLevelItemCount() >= count; }, 5000))
            return int(QDialog::Rejected);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == address)
                tree->setCurrentItem(tree->topLevelItem(i));
        return int(QDialog::Accepted);
    };
}

// Accepts the device list with `address` chosen, listed or not.
kl::controllers::ControllerDevicesScanner::DialogRunner choose(const QString& address)
{
    return [address](FormDevicesList& dialog) {
        emit dialog.deviceChanged(address);
        return int(QDialog::Accepted);
    };
}

std::vector<uint8_t> demoPreset()
{
    std::ifstream in(DEMO_PRESET_PATH, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NetnsWindowTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("KL_IN_NETNS")) << "runs inside a test namespace";
        WindowFixture::SetUp();
        useVeth0();
    }
};
}  // namespace

TEST_F(NetnsWindowTest, ScanConnectUploadAndEditLive)
{
    devsim::DeviceRunner runner;
    devsim::BroadcastListener listener(runner.io());
    std::vector<devsim::SimulatedDevice*> devices;
    for (const char* address : {"10.0.0.2", "10.0.0.3"}) {
        devsim::DeviceConfig config;
        config.address = address;
        config.deviceType = DeviceM3xV;
        config.name = std::string("Amp ") + address;
        devices.push_back(&runner.addDevice(config));
        devices.back()->setCurrentPreset(demoPreset());
        listener.addDevice(*devices.back());
    }
    runner.start();

    window->setScannerDialogRunner(pick(2, QStringLiteral("10.0.0.3")));
    action("actionScanDevices")->trigger();
    ASSERT_TRUE(Kernel::deviceComm());
    EXPECT_EQ(Kernel::deviceType(), DeviceM3xV);
    EXPECT_EQ(child<QLineEdit>("lineEditIPAddr")->text().remove(QLatin1Char(' ')), QStringLiteral("10.0.0.3"));
    EXPECT_TRUE(child<QDockWidget>("dockPresetManager")->isEnabled());
    EXPECT_TRUE(action("actionUploadPreset")->isEnabled());

    action("actionUploadPreset")->trigger();
    ASSERT_TRUE(waitUntil([] { return Kernel::currentPreset() != nullptr; }, 5000));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(strips(window->inputGroupBox()).size(), 2);
    EXPECT_EQ(strips(window->outputGroupBox()).size(), 4);
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Demo"));

    // Gain of output 2: the model first, then the device.
    auto* gain = qobject_cast<ValueInput*>(strips(window->outputGroupBox())[1]->itemAt(1)->widget());
    ASSERT_TRUE(gain);
    gain->spinBox()->setValue(-9.5);
    EXPECT_FLOAT_EQ(Kernel::currentPreset()->channels()[3]->gain(), -9.5f);
    float sent = -9.5f;
    uint32_t bits;
    std::memcpy(&bits, &sent, sizeof bits);
    const std::pair<uint32_t, uint32_t> expected(makeParameterAddress(1, 33, NodeGain, 0, 0), bits);
    ASSERT_TRUE(waitUntil([&] {
        const auto parameters = devices[1]->stats().parameters;
        return std::find(parameters.begin(), parameters.end(), expected) != parameters.end();
    }));
    EXPECT_TRUE(devices[0]->stats().parameters.empty());
    runner.stop();
}

TEST_F(NetnsWindowTest, ConnectFailuresAreWarnedAndLeaveTheProgramNotConnected)
{
    // An address the user could never have meant.
    window->setScannerDialogRunner(choose(QStringLiteral("10.0.0.999")));
    action("actionScanDevices")->trigger();
    EXPECT_FALSE(Kernel::deviceComm());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Failed to connect to the device at 10.0.0.999")));

    // The reply port is taken by another program.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 13105));
    window->setScannerDialogRunner(choose(QStringLiteral("10.0.0.2")));
    action("actionScanDevices")->trigger();
    EXPECT_FALSE(Kernel::deviceComm());
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(child<QLabel>("labelState")->text(), QStringLiteral("Not connected"));
    EXPECT_FALSE(child<QDockWidget>("dockPresetManager")->isEnabled());
}

TEST(DevsimCommand, AnswersBroadcastDiscovery)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("KL_IN_NETNS")) << "runs inside a test namespace";
    QProcess devsim;
    devsim.start(QStringLiteral(DEVSIM_PATH), {QStringLiteral("--address"), QStringLiteral("10.0.0.5"),
                                               QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--name"),
                                               QStringLiteral("Rack"), QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_TRUE(devsim.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return devsim.readAllStandardOutput().contains("10.0.0.6"); }, 5000));

    useVeth0();
    kl::controllers::ControllerDevicesScanner scanner;
    scanner.setDialogRunner(pick(2, QStringLiteral("10.0.0.6")));
    EXPECT_TRUE(scanner.selectDevice());
    EXPECT_EQ(scanner.selectedDeviceIp(), QStringLiteral("10.0.0.6"));
    EXPECT_EQ(scanner.selectedDeviceType(), 2);
    devsim.terminate();
    EXPECT_TRUE(devsim.waitForFinished(5000));
}
