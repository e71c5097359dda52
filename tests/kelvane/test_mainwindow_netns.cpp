// The main window against simulated devices inside the test's own network
// namespace: discovery by broadcast, connecting, reading the device's
// preset and editing it live.

#include "common/forms/doublespinex.h"
#include "common/forms/channelinfo.h"
#include "common/forms/formdeviceslist.h"
#include "common/forms/levelindicator.h"
#include "common/forms/userprompts.h"
#include "common/forms/valueinput.h"
#include "common/logging/runlog.h"
#include "common/parts/commandexecutor.h"
#include "common/parts/commandsetip.h"
#include "common/parts/commandsimplepacket.h"
#include "common/parts/commandsystem.h"
#include "common/parts/packetheader.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/forms/formconfig.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/scopedenvironment.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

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

// Picks the device at `address` once the list shows `count` devices, that
// one among them (a device connected before answers the connection's
// keep-alive polls, so it may be listed first).
kl::controllers::ControllerDevicesScanner::DialogRunner pick(int count, const QString& address)
{
    return [count, address](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        QTreeWidgetItem* picked = nullptr;
        const bool listed = waitUntil([&] {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->text(1) == address)
                    picked = tree->topLevelItem(i);
            return picked && tree->topLevelItemCount() >= count;
        });
        if (!listed)
            return int(QDialog::Rejected);
        tree->setCurrentItem(picked);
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
    ASSERT_TRUE(waitUntil([] { return Kernel::currentPreset() != nullptr; }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(strips(window->inputGroupBox()).size(), 2);
    ASSERT_EQ(strips(window->outputGroupBox()).size(), 4);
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
    // Nothing for the other device, counted behind a barrier.
    const std::vector<devsim::LoggedPacket> toOther = settleDevice(*devices[0]);
    EXPECT_TRUE(std::none_of(toOther.begin(), toOther.end(), [](const devsim::LoggedPacket& packet) {
        return (devsim::get32(&packet.bytes[6]) & 0xFFFF) == devsim::KindParameter;
    }));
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
    QProcess devsim;
    devsim.start(QStringLiteral(DEVSIM_PATH), {QStringLiteral("--address"), QStringLiteral("10.0.0.5"),
                                               QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--name"),
                                               QStringLiteral("Rack"), QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_TRUE(devsim.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return devsim.readAllStandardOutput().contains("10.0.0.6"); }));

    useVeth0();
    kl::controllers::ControllerDevicesScanner scanner;
    scanner.setDialogRunner(pick(2, QStringLiteral("10.0.0.6")));
    EXPECT_TRUE(scanner.selectDevice());
    EXPECT_EQ(scanner.selectedDeviceIp(), QStringLiteral("10.0.0.6"));
    EXPECT_EQ(scanner.selectedDeviceType(), 2);
    devsim.terminate();
    EXPECT_TRUE(devsim.waitForFinished(5000));
}

// ---------------------------------------------------------------------------
// Every device action of the window against one simulated device, with the
// packets the device received compared byte for byte with the protocol's.

namespace {

// Little-endian hex of a 32-bit word, for the packet tables.
std::string le(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                  value >> 24);
    return text;
}

// The packets of a flow as the protocol gives them; "??" stands for a byte
// the sender chooses (the executor's and communicator's request ids).
const std::string HEAD = "00 5A 01 00 00 01 ";
std::string dataRequest(uint32_t code, uint32_t offset, uint32_t size = 200000)
{
    return HEAD + "05 00 00 00 FF FF FF FF 00 00 00 00 " + le(code) + " " + le(offset) + " " + le(size);
}
std::string listRead(uint32_t offset)
{
    return dataRequest(12, offset);
}
std::string presetRead(uint32_t offset)
{
    return dataRequest(9, offset);
}
std::string simplePacket(uint32_t code, uint32_t argument)
{
    return HEAD + "05 00 00 00 ?? ?? 01 00 00 00 00 00 " + le(code) + " " + le(argument);
}
std::string systemCommand(uint32_t code, const std::string& id = "00 00 00 00")
{
    return HEAD + "05 00 00 00 " + id + " 04 00 00 00 " + le(code);
}

bool matches(const std::vector<uint8_t>& bytes, const std::string& pattern)
{
    std::vector<std::string> tokens;
    std::string token;
    for (char c : pattern) {
        if (c == ' ') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    if (tokens.size() != bytes.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (tokens[i] != "??" && std::stoul(tokens[i], nullptr, 16) != bytes[i])
            return false;
    return true;
}

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

// What the device received for a flow: everything but keep-alives and the
// poller's status and level requests.
std::vector<std::vector<uint8_t>> flowPackets(const std::vector<devsim::LoggedPacket>& logged)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const devsim::LoggedPacket& packet : logged) {
        const auto& b = packet.bytes;
        const uint32_t kind = devsim::get32(&b[6]) & 0xFFFF;
        if (kind == devsim::KindPoll)
            continue;
        if (kind == devsim::KindSystem && b.size() == 22 &&
            (devsim::get32(&b[18]) == devsim::CodeStatus || devsim::get32(&b[18]) == devsim::CodeChannelRta ||
             devsim::get32(&b[18]) == devsim::CodeLimiterRta))
            continue;
        packets.push_back(b);
    }
    return packets;
}

std::vector<std::vector<uint8_t>> flowPackets(const devsim::SimulatedDevice& device)
{
    return flowPackets(device.receivedPackets());
}

// The device's answers to a pull of `data` (request id 0xFFFFFFFE), chunk
// by chunk, and the final empty one.
std::vector<std::string> pullAnswers(const std::vector<uint8_t>& data, uint32_t chunk)
{
    std::vector<std::string> answers;
    for (uint32_t offset = 0;;) {
        const uint32_t size = offset >= data.size() ? 0 : std::min<uint32_t>(chunk, data.size() - offset);
        std::string text = HEAD + "05 00 00 00 FE FF FF FF " + le(16 + size) + " 08 00 00 00 " + le(offset) + " " +
                           le(size) + " " + le(size ? devsim::crc32(&data[offset], size) : 0);
        for (uint32_t i = 0; i < size; ++i) {
            char digits[4];
            std::snprintf(digits, sizeof digits, " %02X", data[offset + i]);
            text += digits;
        }
        answers.push_back(text);
        if (size == 0)
            return answers;
        offset += size;
    }
}

std::vector<std::string> presetReadFlow(std::size_t size, uint32_t chunk = 1024)
{
    std::vector<std::string> flow;
    for (uint32_t offset = 0; offset < size; offset += chunk)
        flow.push_back(presetRead(offset));
    flow.push_back(presetRead(static_cast<uint32_t>(size)));
    return flow;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class LiveWindowTest : public NetnsWindowTest
{
protected:
    void SetUp() override
    {
        NetnsWindowTest::SetUp();
        devsim::DeviceConfig config;
        config.address = "10.0.0.2";
        config.deviceType = DeviceM3xV;
        config.name = "Amp";
        config.powerStepMs = 50;
        device = &runner.addDevice(config);
        stranger = &runner.addDevice("10.0.0.3");
        preset = demoPreset();
        device->setCurrentPreset(preset);
        for (const auto& [index, name] : {std::pair<int, const char*>{0, "Hall"}, {1, "Stage"}, {2, "Bar"}})
            device->setStoredPreset(index, {name, preset});
        device->setCurrentPresetIndex(1);
        listener.addDevice(*device);
        runner.start();
        UserPrompts::setAsker([this](QWidget*, const QString& text) {
            questions.append(text);
            return int(answer);
        });
    }

    void TearDown() override
    {
        NetnsWindowTest::TearDown();
        runner.stop();
    }

    QListWidget* presets() const { return child<QListWidget>("listPresets"); }
    bool busy() const { return window->busyOverlay()->isVisibleTo(window.get()); }
    // Waits for the overlay to go: the flow's transfer has ended.
    void waitIdle(int timeoutMs = EXPECTED_WITHIN_MS) { ASSERT_TRUE(waitUntil([&] { return !busy(); }, timeoutMs)); }

    // Triggers the action, waits for its one warning and returns the
    // seconds that took; the overlay is gone by then.
    double warningAfter(const char* actionName, const QString& expected, int timeoutMs)
    {
        const auto start = Clock::now();
        action(actionName)->trigger();
        EXPECT_TRUE(waitUntil([&] { return !warnings.isEmpty(); }, timeoutMs));
        EXPECT_EQ(warnings, QStringList({expected}));
        warnings.clear();
        EXPECT_FALSE(busy());
        return secondsSince(start);
    }

    void connectToDevice()
    {
        window->setScannerDialogRunner(pick(1, QStringLiteral("10.0.0.2")));
        action("actionScanDevices")->trigger();
        waitIdle();
        ASSERT_TRUE(Kernel::currentPreset());
    }

    // The device received exactly these packets since the last barrier.
    void expectFlow(const char* name, const std::vector<std::string>& expected)
    {
        SCOPED_TRACE(name);
        // The last packet may still be on its way. Then a request answered
        // behind everything the window sent closes the flow, so a packet
        // beyond the expected ones is seen too.
        waitUntil([&] { return flowPackets(*device).size() >= expected.size(); });
        ASSERT_TRUE(Kernel::deviceComm());
        // Twice: the second also covers what the window sent while it
        // handled the device's last answers.
        ASSERT_TRUE(roundTrip(*Kernel::deviceComm()));
        ASSERT_TRUE(roundTrip(*Kernel::deviceComm()));
        // The next flow starts at the barrier.
        const auto packets = flowPackets(settleDevice(*device));
        ASSERT_EQ(packets.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(matches(packets[i], expected[i]))
                << "packet " << i << "\n   got " << hexOf(packets[i]) << "\nexpected " << expected[i];
    }

    devsim::DeviceRunner runner;
    devsim::BroadcastListener listener{runner.io()};
    devsim::SimulatedDevice* device = nullptr;
    devsim::SimulatedDevice* stranger = nullptr;
    std::vector<uint8_t> preset;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

QStringList listTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

}  // namespace

TEST_F(LiveWindowTest, EveryDeviceActionSendsTheProtocolsPackets)
{
    const std::vector<std::string> listFlow = {listRead(0), listRead(512)};

    // Connect from the scan list: the list read, then the running preset.
    connectToDevice();
    expectFlow("connect", listFlow + presetReadFlow(preset.size()));
    EXPECT_EQ(listTexts(presets()).mid(0, 4), QStringList({QStringLiteral("1. Hall"), QStringLiteral("2. Stage"),
                                                           QStringLiteral("3. Bar"), QStringLiteral("4. ")}));
    EXPECT_EQ(presets()->currentRow(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // Edit: gain of output 2, live.
    auto* gain = qobject_cast<ValueInput*>(strips(window->outputGroupBox())[1]->itemAt(1)->widget());
    ASSERT_TRUE(gain);
    gain->spinBox()->setValue(-9.5);
    const float value = -9.5f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    expectFlow("edit", {HEAD + "06 00 00 00 00 00 00 00 00 00 00 00 " + le(makeParameterAddress(1, 33, NodeGain, 0, 0)) +
                        " " + le(bits)});

    // Download: the start, then the device pulls the edited preset.
    QByteArray edited;
    ASSERT_TRUE(Kernel::savePreset(edited));
    const std::vector<uint8_t> editedBytes(edited.begin(), edited.end());
    action("actionDownloadPreset")->trigger();
    EXPECT_TRUE(busy());
    waitIdle();
    expectFlow("download", std::vector<std::string>{systemCommand(8, "FE FF FF FF")} + pullAnswers(editedBytes, 1024));
    EXPECT_EQ(device->currentPreset(), editedBytes);

    // Store at the third index under a new name: download, store, list, preset.
    presets()->setCurrentRow(2);
    child<QLineEdit>("editPresetName")->setText(QStringLiteral("Foyer"));
    ASSERT_TRUE(Kernel::savePreset(edited));
    const std::vector<uint8_t> renamed(edited.begin(), edited.end());
    action("actionSaveToIndex")->trigger();
    waitIdle();
    const std::string foyer = "46 6F 79 65 72";
    const uint8_t foyerBytes[] = {'F', 'o', 'y', 'e', 'r'};
    expectFlow("store", std::vector<std::string>{systemCommand(8, "FE FF FF FF")} + pullAnswers(renamed, 1024) +
                            std::vector<std::string>{HEAD + "05 00 00 00 ?? ?? 01 00 15 00 00 00 0D 00 00 00 " + le(2) +
                                                     " " + le(5) + " " + le(devsim::crc32(foyerBytes, 5)) + " " + foyer} +
                            listFlow + presetReadFlow(renamed.size()));
    ASSERT_TRUE(device->storedPreset(2));
    EXPECT_EQ(device->storedPreset(2)->name, "Foyer");
    EXPECT_EQ(presets()->item(2)->text(), QStringLiteral("3. Foyer"));

    // Load the first index: the device runs it, and it is read back.
    presets()->setCurrentRow(0);
    action("actionLoadFromIndex")->trigger();
    waitIdle();
    expectFlow("load", std::vector<std::string>{simplePacket(14, 0)} + presetReadFlow(preset.size()));
    EXPECT_EQ(device->currentPresetIndex(), 0);
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Demo"));

    // Erase the first and third: asked, erased in order, list read again.
    presets()->setCurrentRow(0);
    presets()->item(2)->setSelected(true);
    action("actionEraseIndex")->trigger();
    waitIdle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0],
              QStringLiteral("WARNING: 2 selected preset(s) will be erased!\nAre you sure you want to proceed?"));
    expectFlow("erase", std::vector<std::string>{simplePacket(17, 0), simplePacket(17, 2)} + listFlow +
                            presetReadFlow(preset.size()));
    EXPECT_FALSE(device->storedPreset(0));
    EXPECT_EQ(listTexts(presets()).mid(0, 3),
              QStringList({QStringLiteral("1. "), QStringLiteral("2. Stage"), QStringLiteral("3. ")}));

    // Refresh.
    QTest::mouseClick(child<QPushButton>("buttonRefreshPresetsList"), Qt::LeftButton);
    waitIdle();
    expectFlow("refresh", listFlow + presetReadFlow(preset.size()));

    // Power: the device is ready, so the button switches it off, then on.
    auto* state = child<QLabel>("labelState");
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready"); }));
    settleDevice(*device);
    QTest::mouseClick(child<QPushButton>("buttonPower"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Unpowered"); }));
    expectFlow("power off", {systemCommand(3)});
    QTest::mouseClick(child<QPushButton>("buttonPower"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready"); }));
    expectFlow("power on", {systemCommand(2)});

    // Identify, and the flash read of Make Lib.
    QTest::mouseClick(child<QPushButton>("buttonIdentify"), Qt::LeftButton);
    expectFlow("identify", {systemCommand(22)});
    action("actionMakeLib")->trigger();
    expectFlow("make lib",
               {HEAD + "05 00 00 00 ?? ?? 00 00 00 00 00 00 19 00 00 00 00 00 00 00 " + le(0x40000)});

    // A new address: asked, set, and the window talks to the device there.
    questions.clear();
    child<QLineEdit>("lineEditIPAddr")->setText(QStringLiteral("10.0.0.9"));
    QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Are you sure you want to change an IP address of the device?"));
    expectFlow("address change", {HEAD + "07 00 00 00 EF FF FF FF 09 00 00 0A"});
    ASSERT_TRUE(Kernel::deviceComm());
    EXPECT_EQ(Kernel::deviceComm()->deviceAddress(), "10.0.0.9");
    EXPECT_EQ(device->address(), "10.0.0.9");
    EXPECT_EQ(child<QLineEdit>("lineEditIPAddr")->text().remove(QLatin1Char(' ')), QStringLiteral("10.0.0.9"));
    const int uploadsBefore = device->stats().systemCommands[devsim::CodeUploadPreset];
    QTest::mouseClick(child<QPushButton>("buttonRefreshPresetsList"), Qt::LeftButton);
    waitIdle();
    EXPECT_GT(device->stats().systemCommands[devsim::CodeUploadPreset], uploadsBefore);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

namespace {
// A forged acknowledgement of the address change.
std::vector<uint8_t> setIpAck()
{
    return devsim::makePacket(18, devsim::KindSetIp, REQUEST_ID_SET_IP, 0);
}
}  // namespace

TEST_F(LiveWindowTest, ASilentDeviceEndsEveryActionWithItsMessageInTime)
{
    // Each upper bound is the action's own time-out with room for a loaded
    // machine: they catch an action that waits far longer, or forever.
    LogCapture log;
    device->setSilent(true);
    window->setScannerDialogRunner(choose(QStringLiteral("10.0.0.2")));
    auto start = Clock::now();
    action("actionScanDevices")->trigger();
    EXPECT_LT(secondsSince(start), 6.0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to get presets list from device")));
    ASSERT_TRUE(Kernel::deviceComm()) << "connected all the same";
    EXPECT_FALSE(busy()) << "no upload without a list";

    EXPECT_GT(warningAfter("actionUploadPreset", QStringLiteral("No response from device"), 15000), 3.5);

    ASSERT_TRUE(Kernel::loadPresetFromMemory(toByteArray(preset)));
    window->updateState();
    EXPECT_GT(warningAfter("actionDownloadPreset", QStringLiteral("Failed to download preset to the device"), 20000),
              9.5);

    presets()->addItems({QStringLiteral("1. Hall"), QStringLiteral("2. Stage")});
    presets()->setCurrentRow(0);
    start = Clock::now();
    action("actionLoadFromIndex")->trigger();
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load preset from index 0")));
    EXPECT_TRUE(warnings.isEmpty());

    start = Clock::now();
    action("actionSaveToIndex")->trigger();
    EXPECT_LT(secondsSince(start), 9.0);
    EXPECT_EQ(warnings, QStringList({QStringLiteral("Failed to download preset to the device; nothing was stored")}));
    warnings.clear();
    // A silent device logs what it ignores: counted there, behind a barrier.
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), devsim::CodeStorePreset), 0);

    start = Clock::now();
    action("actionEraseIndex")->trigger();
    EXPECT_LT(secondsSince(start), 6.0) << "one second per index, then the list read";
    EXPECT_EQ(warnings, QStringList({QStringLiteral("Failed to erase preset of index 0")}));
    EXPECT_FALSE(busy());
    warnings.clear();

    log.clear();
    child<QLineEdit>("lineEditIPAddr")->setText(QStringLiteral("10.0.0.9"));
    start = Clock::now();
    QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to change device IP address")));
    EXPECT_EQ(Kernel::deviceComm()->deviceAddress(), "10.0.0.2");
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(Kernel::deviceState()->isPaused());
}

namespace {
// The level meters of the strips' headers.
QList<LevelIndicator*> stripMeters(QWidget* window)
{
    QList<LevelIndicator*> meters;
    for (ChannelInfo* header : window->findChildren<ChannelInfo*>())
        meters.append(header->findChild<LevelIndicator*>(QStringLiteral("levelIndicator")));
    return meters;
}

bool anyLit(const QList<LevelIndicator*>& meters)
{
    return std::any_of(meters.begin(), meters.end(), [](const LevelIndicator* m) { return m->value() > 0.0f; });
}

bool allDown(const QList<LevelIndicator*>& meters)
{
    return std::all_of(meters.begin(), meters.end(), [](const LevelIndicator* m) { return m->value() == 0.0f; });
}

// An icon drawn in neither green nor red: no strong colour at all.
bool isGrey(const QIcon& icon, const QSize& size)
{
    const QImage image = icon.pixmap(size).toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() < 128)
                continue;
            ++drawn;
            if (isVivid(color))
                return false;
        }
    return drawn > 0;
}
}  // namespace

TEST_F(LiveWindowTest, ADeviceThatStopsAnsweringIsShownSoUntilItAnswersAgain)
{
    const ProgramLook look;
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    window->resize(1185, 602);
    window->show();
    auto* state = child<QLabel>("labelState");
    auto* power = child<QPushButton>("buttonPower");
    const QList<LevelIndicator*> meters = stripMeters(window.get());
    ASSERT_FALSE(meters.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready") && anyLit(meters); }));
    const QImage ready = power->icon().pixmap(power->iconSize()).toImage();

    LogCapture log;
    const auto silenced = Clock::now();
    device->setSilent(true);
    // Every reply the device sent before it fell silent has been taken by
    // the window's communicator: none can come afterwards.
    ASSERT_TRUE(dispatchedAfterDevice(*Kernel::deviceComm(), *device, "10.0.0.1"));
    // About 2 s after the last status reply, not before: the last poll the
    // device took before it fell silent was answered, and its answer came
    // after the device logged it.
    // On a machine loaded enough to hold a reply back for two seconds the
    // late reply shows the device answering again, and the display turns
    // back once more: what counts is that "No answer" comes with every
    // meter down, and from now on it stays.
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("No answer") && allDown(meters); }));
    const auto shown = Clock::now();
    std::optional<Clock::time_point> lastAnswered;
    for (const devsim::LoggedPacket& poll : device->receivedSystemCommands(devsim::CodeStatus))
        if (poll.time < silenced)
            lastAnswered = poll.time;
    ASSERT_TRUE(lastAnswered) << "a status poll answered before the device fell silent";
    EXPECT_GE(shown - *lastAnswered, std::chrono::milliseconds(1900));
    EXPECT_TRUE(isGrey(power->icon(), power->iconSize()));
    QApplication::processEvents();
    EXPECT_GE(state->width(), state->sizeHint().width()) << "the whole text shows";
    saveSnapshot(child<QDockWidget>("dockPresetManager"), QStringLiteral("voxtrel"), QStringLiteral("dock-no-answer"));
    saveSnapshot(window.get(), QStringLiteral("voxtrel"), QStringLiteral("mainwindow-no-answer"));

    // The poller goes on asking as before, and the log says it once.
    const std::size_t polls = device->receivedSystemCommands(devsim::CodeStatus).size();
    ASSERT_TRUE(waitUntil([&] { return device->receivedSystemCommands(devsim::CodeStatus).size() >= polls + 3; }));
    // Once per spell of silence (a reply held back by a loaded machine
    // makes two).
    EXPECT_EQ(log.messages().filter(QStringLiteral("The device does not answer")).size(),
              log.messages().filter(QStringLiteral("The device answers again")).size() + 1);
    EXPECT_EQ(state->text(), QStringLiteral("No answer"));

    // The first status reply brings the normal display back.
    device->setSilent(false);
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready"); }));
    EXPECT_EQ(power->icon().pixmap(power->iconSize()).toImage(), ready);
    EXPECT_TRUE(waitUntil([&] { return anyLit(meters); }));
    EXPECT_TRUE(log.contains(QStringLiteral("The device answers again")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A device that stops answering status polls but still answers level
// polls: its levels, coming after it was reported as not answering, light
// no meter until it answers a status poll again.
TEST_F(LiveWindowTest, LevelsAfterNoAnswerLightNoMeterUntilTheStatusIsAnsweredAgain)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    auto* state = child<QLabel>("labelState");
    const QList<LevelIndicator*> meters = stripMeters(window.get());
    ASSERT_FALSE(meters.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready") && anyLit(meters); }));

    device->addFault({devsim::Fault::Kind::Drop, devsim::CodeStatus, 0, -1});
    // A status reply sent before the fault has been taken by now: none can
    // turn the display back to the device answering.
    ASSERT_TRUE(dispatchedAfterDevice(*Kernel::deviceComm(), *device, "10.0.0.1"));
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("No answer") && allDown(meters); }));
    // Levels the device sent after that, all dispatched (a level request
    // answered behind them) and their signals handled.
    const auto levelRepliesSent = [&] { return device->stats().systemRepliesSent[devsim::CodeChannelRta]; };
    const int before = levelRepliesSent();
    ASSERT_TRUE(waitUntil([&] { return levelRepliesSent() >= before + 3; }));
    ASSERT_TRUE(roundTrip(*Kernel::deviceComm(), SYS_COMMAND_CHANNEL_RTA));
    QApplication::processEvents();
    EXPECT_TRUE(allDown(meters));
    EXPECT_EQ(state->text(), QStringLiteral("No answer"));

    device->clearFaults();
    EXPECT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready") && anyLit(meters); }));
}

namespace {
// The set-parameter packets among those a device logged: address and value.
std::vector<std::pair<uint32_t, float>> parametersIn(const std::vector<devsim::LoggedPacket>& packets)
{
    std::vector<std::pair<uint32_t, float>> parameters;
    for (const devsim::LoggedPacket& packet : packets) {
        const auto& b = packet.bytes;
        if (b.size() < 26 || (devsim::get32(&b[6]) & 0xFFFF) != devsim::KindParameter)
            continue;
        const uint32_t bits = devsim::get32(&b[22]);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        parameters.emplace_back(devsim::get32(&b[18]), value);
    }
    return parameters;
}

// The number of changes the question after a silence names ("a change",
// "3 changes"); 0 when it names none.
int changesNamed(const QString& question)
{
    if (question.contains(QStringLiteral(": a change made meanwhile")))
        return 1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(": (\\d+) changes made meanwhile")).match(question);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The question asked when the device answers again after edits it may have
// missed, recorded: it answers `choice`, after running `whileOpen` (what
// happens while the user leaves it open) on the first question of a round;
// a question asked while one is open answers at once.
class EditsQuestionTest : public LiveWindowTest
{
protected:
    enum Choice { SendAgain, ReadBack };

    void SetUp() override
    {
        LiveWindowTest::SetUp();
        UserPrompts::setChoiceAsker([this](QWidget*, const QString& text, const QStringList& choices) {
            asked.append(text);
            EXPECT_EQ(choices, QStringList({QStringLiteral("Send again"), QStringLiteral("Read back")}));
            if (++openQuestions == 1 && whileOpen)
                whileOpen();
            --openQuestions;
            return int(choice);
        });
        // Counted on this thread: the report is queued to it.
        QObject::connect(Kernel::deviceState().get(), &kl::controllers::ControllerDeviceState::deviceNotAnswering,
                         window.get(), [this] { ++notAnsweringReports; });
    }

    QLabel* state() const { return child<QLabel>("labelState"); }

    ValueInput* gainOf(int output) const
    {
        auto* gain = qobject_cast<ValueInput*>(strips(window->outputGroupBox())[output]->itemAt(1)->widget());
        EXPECT_TRUE(gain) << "output " << output;
        return gain;
    }

    // Waits for the next report of the connected device as not answering
    // after `reports` of them.
    void waitNotAnswering(int reports)
    {
        ASSERT_TRUE(waitUntil([&] { return notAnsweringReports > reports; }));
    }

    // The connected device, silent or losing its status replies until now,
    // answers again. The window takes no queued signal until the device has
    // answered three status polls and the host has handled those replies:
    // a question comes only after them, and counts whatever they could have
    // confirmed. Then the window takes what they queued (a question, if any,
    // is asked and answered by now).
    void answerAgain(devsim::SimulatedDevice& answering)
    {
        const int answered = answering.stats().systemRepliesSent[devsim::CodeStatus];
        answering.clearFaults();
        answering.setSilent(false);
        ASSERT_TRUE(waitWithoutEvents(
            [&] { return answering.stats().systemRepliesSent[devsim::CodeStatus] >= answered + 3; }));
        ASSERT_TRUE(Kernel::deviceComm());
        ASSERT_TRUE(roundTripWithoutEvents(*Kernel::deviceComm()));
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("Ready"); }));
    }

    QStringList asked;
    Choice choice = SendAgain;
    std::function<void()> whileOpen;
    int openQuestions = 0;
    int notAnsweringReports = 0;
    const uint32_t out1 = makeParameterAddress(1, 32, NodeGain, 0, 0);
    const uint32_t out2 = makeParameterAddress(1, 33, NodeGain, 0, 0);
};
}  // namespace

// Edits made while the device does not answer (from the moment it fell
// silent, before the window says so, too) are settled by one question when
// it answers again, however long the window takes to ask and whatever the
// device does while the question is open (it falls silent and answers again
// meanwhile): sent again, each parameter's latest value once, in the order
// first edited; or the device's preset read back into the editor. Without
// such edits, and for edits the device confirmed, nothing is asked.
TEST_F(EditsQuestionTest, EditsMadeWhileTheDeviceDoesNotAnswerAreSettledByOneQuestion)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("Ready"); }));

    // Edited while it answers, then confirmed: status polls that reach the
    // device after this barrier's marker left after it, so after the edit
    // was noted, and the second of them was numbered after the first left.
    // Then a silence without edits: no question.
    gainOf(1)->spinBox()->setValue(-4.5);
    settleDevice(*device);
    ASSERT_TRUE(waitUntil([&] { return device->receivedSystemCommands(devsim::CodeStatus).size() >= 2; }));
    ASSERT_TRUE(roundTrip(*Kernel::deviceComm()));
    device->setSilent(true);
    ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("No answer"); }));
    ASSERT_NO_FATAL_FAILURE(answerAgain(*device));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();

    // What the device runs, as a device keeps what it takes: Out 2's edit
    // it confirmed above, then the values it takes when they are sent again.
    std::pair<float, float> deviceRuns{Kernel::currentPreset()->channels()[2]->gain(), -4.5f};
    struct Case
    {
        const char* name;
        Choice choice;
        float out1;  // what Out 1's gain is set to
        float out2;  // where the drag over Out 2's gain ends
        bool silenceWhileOpen;
    };
    for (const Case c :
         {Case{"send again", SendAgain, -4.0f, -2.0f, true}, Case{"read back", ReadBack, -5.0f, -2.5f, false}}) {
        SCOPED_TRACE(c.name);
        asked.clear();
        choice = c.choice;
        device->setSilent(true);
        // Out 1's gain before the window says so; then, while it does, a
        // drag over Out 2's.
        gainOf(0)->spinBox()->setValue(c.out1);
        ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("No answer"); }));
        for (double value : {-1.5, -3.0, double(c.out2)})
            gainOf(1)->spinBox()->setValue(value);
        settleDevice(*device);
        whileOpen = [&] {
            if (c.silenceWhileOpen) {
                const int reports = notAnsweringReports;
                device->setSilent(true);
                ASSERT_NO_FATAL_FAILURE(waitNotAnswering(reports));
                ASSERT_NO_FATAL_FAILURE(answerAgain(*device));
            }
            settleDevice(*device);
        };
        ASSERT_NO_FATAL_FAILURE(answerAgain(*device));
        ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(changesNamed(asked[0]), 2) << asked[0].toStdString();
        if (c.choice == SendAgain) {
            // The device takes each parameter's last value, once.
            const std::vector<std::pair<uint32_t, float>> expected = {{out1, c.out1}, {out2, c.out2}};
            EXPECT_EQ(parametersIn(settleDevice(*device)), expected);
            EXPECT_FLOAT_EQ(Kernel::currentPreset()->channels()[3]->gain(), c.out2);
            deviceRuns = {c.out1, c.out2};
        } else {
            // The editor shows what the device runs, not the edits it
            // missed; nothing was sent.
            waitIdle();
            ASSERT_NE(deviceRuns.first, c.out1);
            ASSERT_NE(deviceRuns.second, c.out2);
            EXPECT_FLOAT_EQ(Kernel::currentPreset()->channels()[2]->gain(), deviceRuns.first);
            EXPECT_FLOAT_EQ(Kernel::currentPreset()->channels()[3]->gain(), deviceRuns.second);
            EXPECT_DOUBLE_EQ(gainOf(1)->spinBox()->value(), double(deviceRuns.second));
            EXPECT_TRUE(parametersIn(settleDevice(*device)).empty());
        }
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A status reply confirms only the edits sent before its poll went out: an
// edit sent while the answer to a poll is on its way (held back at the
// device, which then takes nothing more) is asked about when the device,
// silent since, answers again.
TEST_F(EditsQuestionTest, AnEditSentWhileAStatusReplyIsOnItsWayIsAskedAbout)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("Ready"); }));
    device->holdReplies(devsim::CodeStatus);
    ASSERT_TRUE(waitUntil([&] { return device->heldReplyCount() >= 1; }));
    device->setSilent(true);
    gainOf(0)->spinBox()->setValue(-7.0);
    device->releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("No answer"); }));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
    // The edit as the silent device logged it.
    settleDevice(*device);

    ASSERT_NO_FATAL_FAILURE(answerAgain(*device));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(changesNamed(asked[0]), 1) << asked[0].toStdString();
    const std::vector<std::pair<uint32_t, float>> expected = {{out1, -7.0f}};
    EXPECT_EQ(parametersIn(settleDevice(*device)), expected);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// An edit goes to the device and the preset it was made for, or nowhere:
// another preset opened or another device connected before the device
// answers again leaves nothing to ask, and the same while the question is
// open (an upload finishing in its event loop, a new connection) leaves
// nothing to send. No set-parameter packet reaches either device.
TEST_F(EditsQuestionTest, AnEditIsNeverSentToAnotherPresetOrDevice)
{
    devsim::SimulatedDevice& other = *stranger;
    other.setCurrentPreset(preset);
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    const QString otherPreset = filePath(QStringLiteral("other.vxpr"));
    ASSERT_TRUE(Kernel::savePreset(otherPreset));
    window->setOpenFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return otherPreset; });
    const auto connectOther = [&] {
        window->setScannerDialogRunner(choose(QStringLiteral("10.0.0.3")));
        action("actionScanDevices")->trigger();
        waitIdle();
        ASSERT_TRUE(Kernel::deviceComm());
        ASSERT_EQ(Kernel::deviceComm()->deviceAddress(), "10.0.0.3");
    };

    enum class Change { OpenPreset, ReadBack, ConnectOther };
    struct Case
    {
        const char* name;
        Change change;
        bool whileOpen;
    };
    const Case cases[] = {
        {"another preset opened before it answers again", Change::OpenPreset, false},
        {"its preset read back while the question is open", Change::ReadBack, true},
        {"another device connected before it answers again", Change::ConnectOther, false},
        {"another device connected while the question is open", Change::ConnectOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        choice = SendAgain;
        whileOpen = nullptr;
        ASSERT_TRUE(waitUntil([&] { return state()->text() == QStringLiteral("Ready"); }));
        // It answers everything but status polls: reported as not answering,
        // still able to take a preset. The edit follows the first lost reply;
        // its value differs case by case, since the device keeps what it
        // takes and the editor may show the last case's value again.
        const int reports = notAnsweringReports;
        device->addFault({devsim::Fault::Kind::Drop, devsim::CodeStatus, 0, -1});
        gainOf(0)->spinBox()->setValue(-8.0 - double(&c - cases));
        ASSERT_NO_FATAL_FAILURE(waitNotAnswering(reports));

        devsim::SimulatedDevice* answering = device;
        if (!c.whileOpen) {
            if (c.change == Change::OpenPreset) {
                action("actionOpenPreset")->trigger();
                waitIdle();
                EXPECT_TRUE(waitUntil([&] { return device->stats().completedPulls == 1; })) << "the preset was sent";
            } else {
                // The other device does not answer the list read or its
                // status polls: the open preset stays, and it is reported.
                other.setSilent(true);
                const int otherReports = notAnsweringReports;
                ASSERT_NO_FATAL_FAILURE(connectOther());
                ASSERT_NO_FATAL_FAILURE(waitNotAnswering(otherReports));
                answering = &other;
            }
        } else {
            whileOpen = [&] {
                if (c.change == Change::ReadBack) {
                    action("actionUploadPreset")->trigger();
                    waitIdle();
                } else {
                    ASSERT_NO_FATAL_FAILURE(connectOther());
                }
                // Whatever reached the devices before the answer.
                settleDevice(*device);
                settleDevice(other);
            };
        }
        settleDevice(*device);
        settleDevice(other);
        ASSERT_NO_FATAL_FAILURE(answerAgain(*answering));
        if (c.whileOpen) {
            ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(changesNamed(asked[0]), 1) << asked[0].toStdString();
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(parametersIn(settleDevice(*device)).empty());
        EXPECT_TRUE(parametersIn(settleDevice(other)).empty());
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

        // Both answer again, and the window is with the first.
        other.setSilent(false);
        device->clearFaults();
        if (c.change == Change::ConnectOther && &c != std::end(cases) - 1) {
            ASSERT_NO_FATAL_FAILURE(connectToDevice());
        }
    }
}

// The log file of a connected session: at the default level a poll cycle
// (a status poll, then channel and limiter levels) writes nothing, so a
// day's session stays within the rotation; with the debug variable set the
// per-reply lines are back.
TEST_F(LiveWindowTest, AConnectedSessionLogsNoLinePerPollUnlessDebugLinesAreAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    const QList<LevelIndicator*> meters = stripMeters(window.get());
    auto* state = child<QLabel>("labelState");
    ASSERT_TRUE(waitUntil([&] { return state->text() == QStringLiteral("Ready") && anyLit(meters); }));
    constexpr int cycles = 10;
    for (const char* debug : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(debug ? "debug lines asked for" : "default");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
        int limiterReplies = 0;
        {
            const ScopedEnvironment variable(RunLog::DEBUG_VARIABLE, debug);
            RunLog log(path);
            settleDevice(*device);
            // Every reply the device sent for these cycles handled, and the
            // signals they queued.
            ASSERT_TRUE(waitUntil([&] {
                const auto stats = device->stats();
                return stats.systemRepliesSent.count(devsim::CodeStatus) &&
                       stats.systemRepliesSent.at(devsim::CodeStatus) >= cycles;
            }));
            // Counted before the request: the poller goes on, and a reply
            // sent after it need not be handled when its answer comes.
            limiterReplies = device->stats().systemRepliesSent[devsim::CodeLimiterRta];
            ASSERT_TRUE(roundTrip(*Kernel::deviceComm()));
            QApplication::processEvents();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!debug) {
            // One-off lines may come (none is expected); a line per cycle
            // would make ten.
            EXPECT_LE(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_GE(limiterReplies, cycles);
            EXPECT_GE(lines.filter(QStringLiteral("Limiter level:")).size(), limiterReplies);
        }
    }
}

TEST_F(LiveWindowTest, TheServiceDialogsReadsShowWhatTheDeviceHolds)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    struct Read
    {
        const char* address;  // typed into the address field; null: as the dialog opens
        const char* button;
    };
    const Read reads[] = {
        {"0", "buttonReadFlash"},
        {"0", "buttonReadFpga"},
        {nullptr, "buttonReadFlash"},
        {nullptr, "buttonReadFpga"},
    };
    QStringList shown;
    QStringList dialogWarnings;
    QString typedSize;
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        auto* config = qobject_cast<FormConfig*>(&dialog);
        EXPECT_TRUE(config);
        if (!config)
            return int(QDialog::Rejected);
        config->setWarner([&](QWidget*, const QString& text) { dialogWarnings.append(text); });
        auto* text = config->findChild<QPlainTextEdit*>(QStringLiteral("plainFpga"));
        auto* address = config->findChild<QLineEdit*>(QStringLiteral("editAddrFrom"));
        auto* size = config->findChild<QLineEdit*>(QStringLiteral("editSize"));
        // Only digits reach the size field.
        QTest::keyClicks(size, QStringLiteral("@2%5^6 "));
        typedSize = size->text();
        const QString opened = address->text();
        for (const Read& read : reads) {
            address->setText(read.address ? QString::fromLatin1(read.address) : opened);
            text->clear();
            QTest::mouseClick(config->findChild<QPushButton*>(QString::fromLatin1(read.button)), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return !text->toPlainText().isEmpty() || !dialogWarnings.isEmpty(); }))
                << read.button;
            shown.append(text->toPlainText());
        }
        // Past the end of the memory: the device has nothing to send, and
        // the dialog says so.
        address->setText(QStringLiteral("FFFFFF00"));
        QTest::mouseClick(config->findChild<QPushButton*>(QStringLiteral("buttonReadFlash")), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !dialogWarnings.isEmpty(); }));
        EXPECT_TRUE(text->toPlainText().isEmpty());
        return int(QDialog::Rejected);
    });
    LogCapture log;
    action("actionConfig")->trigger();
    EXPECT_EQ(typedSize, QStringLiteral("256"));
    ASSERT_EQ(shown.size(), 4);
    // 256 bytes as two upper-case hexadecimal digits each.
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]{512}$"));
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(hex.match(shown[i]).hasMatch()) << i << ": " << shown[i].toStdString();
    EXPECT_NE(shown[0], shown[1]) << "flash and FPGA are different memories";
    const auto requests = device->stats().dataRequests;
    ASSERT_GE(requests.size(), 5u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0u, 256u}, {0u, 256u}, {0xA0000u, 256u}, {0xA0000u, 256u}, {0xFFFFFF00u, 256u}};
    const std::vector<std::pair<uint32_t, uint32_t>> last(requests.end() - 5, requests.end());
    EXPECT_EQ(last, expected);
    ASSERT_EQ(dialogWarnings.size(), 1);
    EXPECT_TRUE(dialogWarnings[0].startsWith(QStringLiteral("The device returned no data")))
        << dialogWarnings[0].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Reading 256 bytes of flash memory from 0xffffff00")));
    EXPECT_TRUE(log.contains(QStringLiteral("Read reply holds no data")));
}

TEST_F(LiveWindowTest, ADeviceThatStopsMidTransferEndsItWithItsMessage)
{
    connectToDevice();
    const auto open = Kernel::currentPreset();

    // The device stops answering after two chunks of the preset.
    device->addFault({devsim::Fault::Kind::Drop, devsim::CodeUploadPreset, 2, -1});
    EXPECT_LT(warningAfter("actionUploadPreset", QStringLiteral("No response from device"), 15000), 5.5);
    EXPECT_EQ(Kernel::currentPreset(), open) << "the editor keeps its preset";
    device->clearFaults();

    // The device loses what it is sent after the start and two chunks.
    devsim::Fault lost{devsim::Fault::Kind::Drop, devsim::CodeDownloadPreset, 3, -1};
    lost.received = true;
    device->addFault(lost);
    EXPECT_GT(warningAfter("actionDownloadPreset", QStringLiteral("Failed to download preset to the device"), 20000),
              9.5);
    // The device gives up on its own timer.
    EXPECT_TRUE(waitUntil([&] { return device->stats().failedPulls >= 1; }));
    EXPECT_FALSE(Kernel::deviceState()->isPaused());
}

TEST_F(LiveWindowTest, AddressChangeTakesOnlyAUnicastAddressAndTheDevicesAnswer)
{
    connectToDevice();
    auto* address = child<QLineEdit>("lineEditIPAddr");
    // Whether an address change reached the device since the last call,
    // behind a barrier: one still on its way counts too.
    auto setIpSent = [&] {
        const std::vector<devsim::LoggedPacket> sent = settleDevice(*device);
        return std::any_of(sent.begin(), sent.end(), [](const devsim::LoggedPacket& packet) {
            return (devsim::get32(&packet.bytes[6]) & 0xFFFF) == devsim::KindSetIp;
        });
    };
    struct Refused
    {
        const char* text;
        const char* warning;
    };
    const Refused refused[] = {
        {"0.0.0.0", "0.0.0.0 cannot be the address of a device"},
        {"255.255.255.255", "255.255.255.255 cannot be the address of a device"},
        {"224.0.0.1", "224.0.0.1 cannot be the address of a device"},
        {"127.0.0.1", "127.0.0.1 cannot be the address of a device"},
        {"10.0.0.0", "10.0.0.0 cannot be the address of a device"},  // the /8 subnet's own
        {"10.255.255.255", "10.255.255.255 cannot be the address of a device"},
        {"10.0.0.999", "10.0.0.999 is not a valid IPv4 address"},
        {"10.0.0", "10.0.0. is not a valid IPv4 address"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.text);
        warnings.clear();
        address->setText(QString::fromLatin1(row.text));
        QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
        EXPECT_EQ(warnings, QStringList({QString::fromLatin1(row.warning)}));
        EXPECT_FALSE(setIpSent());
    }
    answer = QMessageBox::No;
    address->setText(QStringLiteral("10.0.0.9"));
    QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
    EXPECT_FALSE(setIpSent());
    answer = QMessageBox::Yes;
    warnings.clear();

    // The device never gets the change; a stranger acknowledges it.
    LogCapture log;
    devsim::Fault lost{devsim::Fault::Kind::Drop, 0, 0, -1};
    lost.packetKind = devsim::KindSetIp;
    lost.received = true;
    device->addFault(lost);
    std::thread forger([&] {
        if (waitUntil([&] { return device->stats().receivedLost > 0; }))
            stranger->sendRaw(setIpAck(), "10.0.0.1");
    });
    QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
    forger.join();
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to change device IP address")));
    EXPECT_EQ(Kernel::deviceComm()->deviceAddress(), "10.0.0.2");
    device->clearFaults();

    // The device takes the address, and its acknowledgement comes from there.
    devsim::Fault silentAck{devsim::Fault::Kind::Drop, 0, 0, -1};
    silentAck.packetKind = devsim::KindSetIp;
    device->addFault(silentAck);
    std::thread mover([&] {
        if (waitUntil([&] { return device->address() == "10.0.0.9"; }))
            device->sendRaw(setIpAck(), "10.0.0.1");
    });
    QTest::mouseClick(child<QPushButton>("buttonSetIP"), Qt::LeftButton);
    mover.join();
    EXPECT_EQ(Kernel::deviceComm()->deviceAddress(), "10.0.0.9");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LiveWindowTest, StoreNeedsAPulledPresetAndIndexActionsASelection)
{
    connectToDevice();
    settleDevice(*device);
    presets()->clearSelection();
    for (const char* name : {"actionLoadFromIndex", "actionSaveToIndex", "actionEraseIndex"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    window->onActionLoadFromIndex();
    window->onActionSaveToIndex();
    window->onActionEraseFlash();
    EXPECT_TRUE(flowPackets(settleDevice(*device)).empty());
    EXPECT_TRUE(questions.isEmpty());

    presets()->setCurrentRow(1);
    for (const char* name : {"actionLoadFromIndex", "actionSaveToIndex", "actionEraseIndex"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;

    // The device never starts pulling the preset: nothing is stored.
    devsim::Fault lost{devsim::Fault::Kind::Drop, devsim::CodeDownloadPreset, 0, -1};
    lost.received = true;
    device->addFault(lost);
    const auto start = Clock::now();
    action("actionSaveToIndex")->trigger();
    EXPECT_GT(secondsSince(start), 4.5);
    EXPECT_EQ(warnings, QStringList({QStringLiteral("Failed to download preset to the device; nothing was stored")}));
    EXPECT_TRUE(waitUntil([&] { return device->stats().receivedLost >= 1; }));
    EXPECT_EQ(systemCommandsIn(settleDevice(*device), devsim::CodeStorePreset), 0);
    EXPECT_FALSE(Kernel::deviceState()->isPaused());
}

TEST_F(LiveWindowTest, NoPollWhileATransferRuns)
{
    // Slow chunks, so that the transfers last a while.
    device->addFault({devsim::Fault::Kind::Delay, devsim::CodeUploadPreset, 0, -1, 150});
    device->addFault({devsim::Fault::Kind::Delay, devsim::CodeDownloadPreset, 0, -1, 150});
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    action("actionDownloadPreset")->trigger();
    waitIdle();
    device->clearFaults();
    // What the transfers sent, and then two level polls sent after them.
    const std::vector<devsim::LoggedPacket> sent = settleDevice(*device);
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[devsim::CodeChannelRta] >= 2; }))
        << "polling resumed";

    // Each transfer runs from its first request to its last: the list read,
    // the upload and the download.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> transfers;
    std::vector<Clock::time_point> polls;
    Clock::time_point begun{};
    for (const devsim::LoggedPacket& packet : sent) {
        const auto& b = packet.bytes;
        if (b.size() < 22 || devsim::get32(&b[6]) != devsim::KindSystem)
            continue;
        const uint32_t code = devsim::get32(&b[18]);
        const uint32_t offset = b.size() >= 26 ? devsim::get32(&b[22]) : 0;
        if (code == devsim::CodeStatus || code == devsim::CodeChannelRta || code == devsim::CodeLimiterRta)
            polls.push_back(packet.time);
        const bool first = (code == devsim::CodePresetsList && offset == 0) ||
                           (code == devsim::CodeUploadPreset && offset == 0) ||
                           (code == devsim::CodeDownloadPreset && b.size() == 22);
        const bool last = (code == devsim::CodePresetsList && offset > 0) ||
                          (code == devsim::CodeUploadPreset && offset == preset.size()) ||
                          (code == devsim::CodeDownloadPreset && b.size() == 34);
        if (first)
            begun = packet.time;
        if (last)
            transfers.emplace_back(begun, packet.time);
    }
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_GT(transfers[1].second - transfers[1].first, std::chrono::milliseconds(500));
    EXPECT_GT(transfers[2].second - transfers[2].first, std::chrono::milliseconds(500));
    for (const auto& [from, to] : transfers) {
        // A poll sent just before the pause may overtake the first request.
        for (const auto& poll : polls)
            EXPECT_FALSE(poll > from + std::chrono::milliseconds(20) && poll < to);
    }
}

TEST_F(LiveWindowTest, ClosingTheWindowWhileConnectedAndBusyReturnsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    // The upload's requests, not those of the read when connecting.
    settleDevice(*device);
    device->addFault({devsim::Fault::Kind::Delay, devsim::CodeUploadPreset, 0, -1, 3000});
    action("actionUploadPreset")->trigger();
    ASSERT_TRUE(busy());
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[devsim::CodeUploadPreset] >= 5; }));
    // The program's own shutdown order.
    const auto start = Clock::now();
    Kernel::release();
    window.reset();
    EXPECT_LT(secondsSince(start), 2.0);
}

TEST(DevsimCommand, FaultsFromTheCommandLineReachTheHost)
{
    QProcess devsim;
    devsim.start(QStringLiteral(DEVSIM_PATH),
                 {QStringLiteral("--address"), QStringLiteral("10.0.0.6"), QStringLiteral("--fault"),
                  QStringLiteral("drop,code=14"), QStringLiteral("--fault"), QStringLiteral("drop,kind=7")});
    ASSERT_TRUE(devsim.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return devsim.readAllStandardOutput().contains("10.0.0.6"); }));
    ASSERT_TRUE(Kernel::connectToDevice(3, QStringLiteral("10.0.0.6"), DEVICE_COMMAND_PORT));

    // Answered: the status; unanswered: the load and the address change
    // (which the device still makes, so it comes last).
    const auto comm = Kernel::deviceComm();
    for (const auto& [command, answered] :
         {std::pair<std::shared_ptr<CommandBase>, bool>{std::make_shared<CommandSystem>(SYS_COMMAND_STATUS), true},
          {std::make_shared<CommandSimplePacket>(SYS_COMMAND_LOAD_PRESET, 0), false},
          {std::make_shared<CommandSetIP>(ipv4("10.0.0.7")), false}}) {
        kl::parts::CommandExecutor executor(*command, command->requestId() == 0, 3, 100);
        EXPECT_EQ(executor.execute(comm.get(), comm->udpServer()), answered);
    }
    Kernel::release();
    devsim.terminate();
    EXPECT_TRUE(devsim.waitForFinished(5000));
}

TEST_F(LiveWindowTest, AReplacedDownloadersLateSignalsAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(connectToDevice());
    // A first upload finishes on its worker while the window handles no
    // event, so its end waits in the queue...
    settleDevice(*device);
    action("actionUploadPreset")->trigger();
    waitWithoutEvents([&] { return flowPackets(*device).size() >= presetReadFlow(preset.size()).size(); });
    // The device's last reply has reached the worker once the answer to a
    // later request has been dispatched: replies are dispatched in order.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    CommandSystem status(SYS_COMMAND_STATUS);
    Kernel::deviceComm()->sendRequest(&status, [answered](const std::vector<unsigned char>&) { *answered = true; });
    ASSERT_TRUE(waitWithoutEvents([&] { return answered->load(); }));

    // ...while a second one, of another preset, replaces it and runs.
    const QByteArray other = presetfixture::stage();
    device->setCurrentPreset(std::vector<uint8_t>(other.begin(), other.end()));
    device->addFault({devsim::Fault::Kind::Delay, devsim::CodeUploadPreset, 0, -1, 200});
    action("actionUploadPreset")->trigger();
    waitIdle();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Stage"));
}
