#include "devsim/broadcastlistener.h"
#include "kelvane/controllers/controllerdevicesscanner.h"
#include "devsim/devicerunner.h"
#include "common/forms/formdeviceslist.h"
#include "kelvane/kernel.h"
#include "tests/support/logcapture.h"
#include "tests/support/snapshot.h"
#include "tests/support/tempsettings.h"
#include "tests/support/testprinters.h"

#include <boost/asio/ip/udp.hpp>

#include <QAction>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using kl::controllers::ControllerDevicesScanner;

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// Converts dotted text to a host-order IPv4 value through `QHostAddress`; text that does not parse
// gives 0.
uint32_t ipv4(const char* text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

// Processes events until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        // `qWait` runs the event loop between checks in 20 ms steps, so the scanner's replies can
        // reach the dialog while the test waits.
        QTest::qWait(20);
    }
    return true;
}

// Returns one column's text for each top-level row, in row order, so tests can compare the whole
// list at once.
QStringList column(QTreeWidget* tree, int col)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(col);
    return texts;
}

devsim::DeviceConfig device(const char* address, const char* name, uint32_t type)
{
    devsim::DeviceConfig config;
    config.address = address;
    config.name = name;
    config.deviceType = type;
    return config;
}

// Takes the datagrams sent to one destination address at the command port
// (a socket bound to a broadcast address gets only what was sent to it).
class DestinationCatcher
{
public:
    // `reuse_address` lets the directed and the limited catcher, and anything else on the host,
    // share port 13104; non-blocking mode lets `datagrams` drain what has arrived without waiting.
    explicit DestinationCatcher(const char* address) : socket(io)
    {
        using boost::asio::ip::udp;
        socket.open(udp::v4());
        socket.set_option(udp::socket::reuse_address(true));
        socket.bind(udp::endpoint(boost::asio::ip::make_address_v4(address), 13104));
        socket.non_blocking(true);
    }
    // Every datagram received so far.
    const std::vector<std::vector<unsigned char>>& datagrams()
    {
        std::vector<unsigned char> buffer(2048);
        boost::system::error_code ec;
        for (;;) {
            const std::size_t n = socket.receive(boost::asio::buffer(buffer), 0, ec);
            // Any error ends the drain, including would-block when nothing is queued.
            if (ec)
                break;
            received.emplace_back(buffer.begin(), buffer.begin() + long(n));
        }
        // Datagrams accumulate across calls, so a later call also returns those seen by earlier
        // ones.
        return received;
    }

private:
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket;
    std::vector<std::vector<unsigned char>> received;
};

// Three simulated devices on 10.0.0.2 to 10.0.0.4 that answer broadcast
// polls, and the interface chooser's record for veth0.
class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the meta file stops names stored by an earlier test from replacing the devices'
        // own names.
        QSettings(TempSettingsEnvironment::devicesMetaFile(), QSettings::IniFormat).clear();
        // Starts each test with directed broadcast; single tests switch to limited broadcast
        // themselves.
        setInterface(false);
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        for (const auto& config : {device("10.0.0.2", "Main L", 3), device("10.0.0.3", "Main R", 4),
                                   device("10.0.0.4", "Sub-Bass-Array-1", 5)}) {
            devices.push_back(&runner.addDevice(config));
            listener->addDevice(*devices.back());
        }
        // The runner starts only after all three devices are added to it and to the listener.
        runner.start();
    }
    void TearDown() override
    {
        // The runner stops before the listener is destroyed, since the listener was created on the
        // runner's `io`.
        runner.stop();
        listener.reset();
    }
    static void setInterface(bool limited)
    {
        NetworkInterfaceInfo info;
        info.ip = ipv4("10.0.0.1");
        info.netmask = ipv4("255.0.0.0");
        info.broadcast = ipv4("10.255.255.255");
        info.name = info.humanReadableName = QStringLiteral("veth0");
        info.useLimitedBroadcast = limited;
        kl::Kernel::setNetworkInterface(info);
    }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    std::vector<devsim::SimulatedDevice*> devices;
};
} // namespace

TEST_F(ScannerTest, FindsAllDevicesRenamesOneAndKeepsASilentOne)
{
    ControllerDevicesScanner scanner;
    scanner.setDialogRunner([&](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
        EXPECT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 3; }));
        EXPECT_EQ(column(tree, 1), (QStringList{"10.0.0.2", "10.0.0.3", "10.0.0.4"}));
        EXPECT_EQ(column(tree, 0), (QStringList{"Main L", "Main R", "Sub-Bass-Array-1"}));

        // The user names the second device.
        tree->setCurrentItem(tree->topLevelItem(1));
        // The name asker is replaced so the rename action takes "FOH Right" without opening an
        // input dialog.
        dialog.setNameAsker([](QWidget*, const QString&, const QString&) { return QStringLiteral("FOH Right"); });
        dialog.findChild<QAction*>("actionRenameDevice")->trigger();

        // A device that stops answering keeps its row while the dialog is open.
        devices[2]->setSilent(true);
        // Two more polls of the first device mean that at least one full poll round has passed
        // without an answer from the silenced device.
        const int before = devices[0]->stats().discoveryPolls;
        EXPECT_TRUE(waitFor([&] { return devices[0]->stats().discoveryPolls >= before + 2; }));
        EXPECT_EQ(column(tree, 0), (QStringList{"Main L", "FOH Right", "Sub-Bass-Array-1"}));

        dialog.show();
        tree->setCurrentItem(tree->topLevelItem(1));
        const QImage image = saveSnapshot(&dialog, QStringLiteral("discovery"), QStringLiteral("devices-list"));
        EXPECT_EQ(image.size(), dialog.size());
        // The chosen device's row is highlighted, the others are not.
        const QPoint inRow(4, tree->visualItemRect(tree->topLevelItem(1)).center().y());
        const QPoint inFirstRow(4, tree->visualItemRect(tree->topLevelItem(0)).center().y());
        EXPECT_TRUE(isVivid(colorAt(image, &dialog, tree->viewport(), inRow)));
        EXPECT_FALSE(isVivid(colorAt(image, &dialog, tree->viewport(), inFirstRow)));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(scanner.selectDevice());
    EXPECT_EQ(scanner.selectedDeviceIp(), "10.0.0.3");
    EXPECT_EQ(scanner.selectedDeviceType(), 4);

    // Every poll left from the chosen interface's address.
    const auto senders = listener->pollSenders();
    ASSERT_FALSE(senders.empty());
    EXPECT_TRUE(std::all_of(senders.begin(), senders.end(), [](const std::string& s) { return s == "10.0.0.1"; }));

    // Polls go on after the dialog closed, until the scanner goes.
    const auto polls = listener->pollSenders().size();
    // The scanner is still alive here, so the listener must see polls beyond the count taken when
    // the dialog closed.
    EXPECT_TRUE(waitFor([&] { return listener->pollSenders().size() > polls; }));

    QSettings file(TempSettingsEnvironment::devicesMetaFile(), QSettings::IniFormat);
    // Only the renamed device gets a stored entry; devices shown under their own names store
    // nothing.
    EXPECT_EQ(file.allKeys(), QStringList{"10.0.0.3"});
    EXPECT_EQ(file.value("10.0.0.3").toString(), "FOH Right");
}

TEST_F(ScannerTest, LimitedBroadcastReachesTheDevicesThroughTheChosenInterface)
{
    setInterface(true);
    {
        QSettings(TempSettingsEnvironment::devicesMetaFile(), QSettings::IniFormat).setValue("10.0.0.2", "Stage");
    }
    ControllerDevicesScanner scanner;
    QStringList shown;
    scanner.setDialogRunner([&](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
        EXPECT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 3; }));
        shown = column(tree, 0);
        return int(QDialog::Rejected);
    });
    // A rejected dialog makes `selectDevice` return false.
    EXPECT_FALSE(scanner.selectDevice());
    EXPECT_EQ(shown, (QStringList{"Stage", "Main R", "Sub-Bass-Array-1"}));
    ASSERT_FALSE(listener->pollSenders().empty());
    EXPECT_EQ(listener->pollSenders().front(), "10.0.0.1");
}

TEST_F(ScannerTest, RepliesAreCheckedAndEachAddressIsTakenOnce)
{
    using boost::asio::ip::udp;
    boost::asio::io_context io;
    udp::socket stranger(io, udp::endpoint(boost::asio::ip::make_address_v4("10.0.0.9"), 0));
    udp::socket later(io, udp::endpoint(boost::asio::ip::make_address_v4("10.0.0.10"), 0));
    const udp::endpoint scannerPort(boost::asio::ip::make_address_v4("10.0.0.1"), 13106);
    // Builds a 50-byte reply: the name fills bytes 18 to 33 and the type goes little-endian into
    // bytes 34 to 37, so type 9 becomes 09 00 00 00.
    auto reply = [](const char* name16, uint32_t type) {
        std::vector<unsigned char> data(50, 0xEE); // any header is accepted
        std::memcpy(&data[18], name16, 16);
        for (int i = 0; i < 4; ++i)
            data[34 + i] = static_cast<unsigned char>(type >> (8 * i));
        return data;
    };

    LogCapture log;
    ControllerDevicesScanner scanner;
    QSignalSpy found(&scanner, &ControllerDevicesScanner::newDevice);
    scanner.setDialogRunner([&](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
        EXPECT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 3; }));
        // Replies of 49 and 51 bytes from an unknown address are both rejected and logged; only 50
        // bytes are accepted.
        stranger.send_to(boost::asio::buffer(std::vector<unsigned char>(49, 0)), scannerPort);
        stranger.send_to(boost::asio::buffer(std::vector<unsigned char>(51, 0)), scannerPort);
        // The expected log text is matched exactly as the scanner writes it.
        EXPECT_TRUE(waitFor([&] { return log.messages().filter("Invalid replay on poll request").size() == 2; }));
        stranger.send_to(boost::asio::buffer(reply("ABCDEFGHIJKLMNOP", 9)), scannerPort);
        EXPECT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 4; }));
        // Known now: another name, or a wrong size, is ignored without a log line.
        stranger.send_to(boost::asio::buffer(reply("Other\0\0\0\0\0\0\0\0\0\0\0", 1)), scannerPort);
        stranger.send_to(boost::asio::buffer(std::vector<unsigned char>(10, 0)), scannerPort);
        // Replies are handled in the order they arrive: once a later device
        // is listed, the two above have been handled.
        later.send_to(boost::asio::buffer(reply("Later\0\0\0\0\0\0\0\0\0\0\0", 2)), scannerPort);
        EXPECT_TRUE(waitFor([&] { return column(tree, 1).contains("10.0.0.10"); }));
        EXPECT_EQ(tree->topLevelItemCount(), 5);
        const auto rows = tree->findItems("10.0.0.9", Qt::MatchExactly, 1);
        EXPECT_EQ(rows.size(), 1);
        if (rows.size() != 1)
            return int(QDialog::Rejected);
        EXPECT_EQ(rows[0]->text(0), "ABCDEFGHIJKLMNOP");
        tree->setCurrentItem(rows[0]);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(scanner.selectDevice());
    EXPECT_EQ(scanner.selectedDeviceType(), 9);
    EXPECT_EQ(log.messages().filter("Invalid replay on poll request").size(), 2);
    EXPECT_TRUE(log.contains("Invalid replay on poll request. Reply size =  49"));
    EXPECT_EQ(found.count(), 5);
}

TEST_F(ScannerTest, NothingSelectedGivesTypeZeroAndATakenPortIsLogged)
{
    {
        ControllerDevicesScanner scanner;
        // Accepting with no current row still returns true, but leaves the address empty and the
        // type 0.
        scanner.setDialogRunner([](FormDevicesList&) { return int(QDialog::Accepted); });
        EXPECT_TRUE(scanner.selectDevice());
        EXPECT_TRUE(scanner.selectedDeviceIp().isEmpty());
        EXPECT_EQ(scanner.selectedDeviceType(), 0);
    }
    // A second scanner cannot bind the reply port while the first has it
    // (the first has it once it hears a device).
    LogCapture log;
    ControllerDevicesScanner first;
    first.setDialogRunner([](FormDevicesList& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
        EXPECT_TRUE(waitFor([&] { return tree->topLevelItemCount() > 0; }));
        return int(QDialog::Rejected);
    });
    // `first` stays alive after its dialog is rejected, so it keeps holding the reply port while
    // `second` is created.
    EXPECT_FALSE(first.selectDevice());
    ControllerDevicesScanner second;
    // The second scanner's failure to bind shows up only as this log line, so the test waits for
    // it.
    EXPECT_TRUE(waitFor([&] { return log.contains("Error in io_service:"); }));
}

TEST_F(ScannerTest, PollsGoToTheDirectedOrTheLimitedBroadcastAddress)
{
    // The exact poll the scanner must send, compared byte for byte.
    const std::vector<unsigned char> discoveryPoll = {0x00, 0x5A, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (const bool limited : {false, true}) {
        setInterface(limited);
        DestinationCatcher directed("10.255.255.255");
        DestinationCatcher all("255.255.255.255");
        DestinationCatcher& chosen = limited ? all : directed;
        {
            ControllerDevicesScanner scanner;
            scanner.setDialogRunner([&](FormDevicesList&) {
                EXPECT_TRUE(waitFor([&] { return !chosen.datagrams().empty(); }));
                return int(QDialog::Rejected);
            });
            EXPECT_FALSE(scanner.selectDevice());
        }
        ASSERT_FALSE(chosen.datagrams().empty()) << limited;
        EXPECT_EQ(chosen.datagrams().front(), discoveryPoll);
        // The address not chosen for this round must have received nothing.
        EXPECT_TRUE((limited ? directed : all).datagrams().empty()) << limited;
    }
}
