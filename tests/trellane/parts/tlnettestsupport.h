#pragma once

#include "common/models/networkinterfaceinfo.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "devsim/devsimprotocol.h"
#include "tests/support/devicetestsupport.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/parts/devicelinks.h"
#include "trellane/parts/idiscovereddevicessink.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/parts/replyrouter.h"

#include <QHostAddress>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The interface record of veth0 in the test namespace.
inline NetworkInterfaceInfo testInterface()
{
    NetworkInterfaceInfo info;
    info.ip = QHostAddress(QStringLiteral("10.0.0.1")).toIPv4Address();
    info.netmask = QHostAddress(QStringLiteral("255.0.0.0")).toIPv4Address();
    info.broadcast = QHostAddress(QStringLiteral("10.255.255.255")).toIPv4Address();
    info.name = info.humanReadableName = QStringLiteral("veth0");
    return info;
}

inline devsim::DeviceConfig deviceConfig(const std::string& address, uint32_t type = 1)
{
    devsim::DeviceConfig config;
    config.address = address;
    config.deviceType = type;
    config.movingLevels = true;
    return config;
}

// The scene's receiver on port 13105 with its routing, run on a thread of
// its own as the scene controller runs it.
class SceneReceiver
{
public:
    SceneReceiver()
        : server(std::make_shared<kl::parts::UdpServer>(io, HOST_REPLY_PORT)),
          router(tl::ReplyRouter::create(server)), thread([this] { io.run(); })
    {
    }
    ~SceneReceiver()
    {
        io.stop();
        thread.join();
        router.reset();
        server.reset();
    }

    boost::asio::io_context io;
    std::shared_ptr<kl::parts::UdpServer> server;
    std::shared_ptr<tl::ReplyRouter> router;
    std::thread thread;
};

// A discovered-devices list that records what the scanner does to it.
class RecordingSink : public tl::IDiscoveredDevicesSink
{
public:
    using Pair = std::pair<QString, QString>;

    void requestAddDevice(const QString& name, const QString& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        requested.emplace_back(name, address);
    }
    void addDevice(const QString& name, const QString& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        added.emplace_back(name, address);
    }
    void removeDevice(const QString& name, const QString& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        removed.emplace_back(name, address);
    }
    std::vector<Pair> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requested;
    }
    std::vector<Pair> direct() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return added;
    }
    // Every row added, either way: a device heard before the list was
    // attached arrives by the replay.
    std::vector<Pair> rows() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Pair> all = added;
        all.insert(all.end(), requested.begin(), requested.end());
        return all;
    }
    std::vector<Pair> removals() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return removed;
    }

private:
    mutable std::mutex mutex;
    std::vector<Pair> requested;
    std::vector<Pair> added;
    std::vector<Pair> removed;
};

// A UDP socket bound to a local address, for datagrams from an address of
// the test's choosing.
class RawSender
{
public:
    explicit RawSender(const char* address, unsigned short port = 0) : socket(io)
    {
        using boost::asio::ip::udp;
        socket.open(udp::v4());
        socket.bind(udp::endpoint(boost::asio::ip::make_address_v4(address), port));
    }
    void send(const std::vector<uint8_t>& datagram, const char* to, unsigned short port)
    {
        socket.send_to(boost::asio::buffer(datagram),
                       boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4(to), port));
    }

private:
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket;
};

// Simulated devices at 10.0.0.2 (the device) and 10.0.0.3 (a stranger)
// that answer discovery polls, with discovery and the scene's receiver
// running as the program runs them.
class DeviceLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        device = &runner.addDevice(deviceConfig("10.0.0.2"));
        stranger = &runner.addDevice(deviceConfig("10.0.0.3"));
        listener->addDevice(*device);
        listener->addDevice(*stranger);
        runner.start();
        scanner = std::make_shared<tl::NetworkScanner>(testInterface());
        scene = std::make_unique<SceneReceiver>();
    }
    void TearDown() override
    {
        scene.reset();
        scanner.reset();
        runner.stop();
        listener.reset();
    }
    tl::DeviceLinks links() const { return tl::DeviceLinks{scene ? scene->router : nullptr, scanner}; }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    devsim::SimulatedDevice* device = nullptr;
    devsim::SimulatedDevice* stranger = nullptr;
    std::shared_ptr<tl::NetworkScanner> scanner;
    std::unique_ptr<SceneReceiver> scene;
};

// Replies as a device sends them: a system reply of the given size with
// its code at 18.
inline std::vector<uint8_t> systemReply(std::size_t size, uint32_t code, uint32_t kindWord = 5)
{
    std::vector<uint8_t> reply = devsim::makePacket(size, kindWord, 0, static_cast<uint32_t>(size - 18));
    devsim::put32(&reply[18], code);
    return reply;
}

inline std::vector<uint8_t> statusReply(uint32_t status)
{
    std::vector<uint8_t> reply = systemReply(26, SYS_COMMAND_STATUS);
    devsim::put32(&reply[22], status);
    return reply;
}

// A level reply whose count field says `count` and that holds `entries`
// entries (channel 40 + i, level i / 10).
inline std::vector<uint8_t> levelsReply(int32_t count, std::size_t entries)
{
    std::vector<uint8_t> reply = systemReply(26 + 8 * entries, SYS_COMMAND_CHANNEL_RTA);
    devsim::put32(&reply[22], static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < entries; ++i) {
        devsim::put32(&reply[26 + 8 * i], static_cast<uint32_t>(40 + i));
        const float level = static_cast<float>(i) / 10.0f;
        uint32_t bits;
        std::memcpy(&bits, &level, 4);
        devsim::put32(&reply[30 + 8 * i], bits);
    }
    return reply;
}

// A device communicator whose signals are recorded as they are emitted, on
// whatever thread emits them, with the time of each online change. The
// communicator goes first, so no slot runs once the recorder is gone.
class RecordedCommunicator
{
public:
    using Clock = std::chrono::steady_clock;

    RecordedCommunicator(const QString& address, bool withoutPolling, const tl::DeviceLinks& links)
        : m_records(std::make_shared<Records>()),
          m_comm(std::make_unique<tl::DeviceCommunicator>(address, withoutPolling, links))
    {
        using tl::DeviceCommunicator;
        std::lock_guard<std::mutex> gate(connectGate());
        const auto direct = Qt::DirectConnection;
        auto records = m_records;
        DeviceCommunicator& comm = *m_comm;
        QObject::connect(&comm, &DeviceCommunicator::deviceOnline, &m_context, [records](bool online) {
            passGate();
            std::lock_guard<std::mutex> lock(records->mutex);
            records->online.emplace_back(online, Clock::now());
        }, direct);
        QObject::connect(&comm, &DeviceCommunicator::deviceStatusChanged, &m_context, [records](int status) {
            passGate();
            std::lock_guard<std::mutex> lock(records->mutex);
            records->statuses.push_back(status);
        }, direct);
        QObject::connect(&comm, &DeviceCommunicator::channelLevelChanged, &m_context,
                         [records](int channel, float level) {
                             passGate();
                             std::lock_guard<std::mutex> lock(records->mutex);
                             records->levels.emplace_back(channel, level);
                         }, direct);
    }

    ~RecordedCommunicator() { m_comm.reset(); }

    tl::DeviceCommunicator* operator->() const { return m_comm.get(); }
    tl::DeviceCommunicator& operator*() const { return *m_comm; }

    std::vector<std::pair<bool, Clock::time_point>> online() const { return copy(m_records->online); }
    std::vector<int> statuses() const { return copy(m_records->statuses); }
    std::vector<std::pair<int, float>> levels() const { return copy(m_records->levels); }

private:
    // Qt hands a new connection to threads that already emit (the
    // communicator polls from its constructor on) through atomics inside
    // its own library, which ThreadSanitizer cannot see. Every slot first
    // passes this gate, which the constructor holds while it connects, so
    // the hand-over is seen; a slot called meanwhile waits for the end of
    // the constructor.
    static std::mutex& connectGate()
    {
        static std::mutex gate;
        return gate;
    }
    static void passGate() { std::lock_guard<std::mutex> pass(connectGate()); }

    struct Records
    {
        std::mutex mutex;
        std::vector<std::pair<bool, Clock::time_point>> online;
        std::vector<int> statuses;
        std::vector<std::pair<int, float>> levels;
    };

    template <typename T>
    T copy(const T& value) const
    {
        std::lock_guard<std::mutex> lock(m_records->mutex);
        return value;
    }

    std::shared_ptr<Records> m_records;
    QObject m_context;
    std::unique_ptr<tl::DeviceCommunicator> m_comm;
};

// The system packets with the code that the device received since its
// statistics were last reset, whole, in order.
inline std::vector<std::vector<uint8_t>> systemPackets(devsim::SimulatedDevice& device, uint32_t code)
{
    std::vector<std::vector<uint8_t>> packets;
    for (auto& packet : device.receivedSystemCommands(code))
        packets.push_back(std::move(packet.bytes));
    return packets;
}

// The system packets among the packets logged (as a barrier returns them);
// of every code when `code` is empty.
inline std::vector<std::vector<uint8_t>> systemPackets(const std::vector<devsim::LoggedPacket>& logged,
                                                       std::optional<uint32_t> code = std::nullopt)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const devsim::LoggedPacket& packet : logged) {
        const std::optional<uint32_t> packetCode = devsim::systemCommandCode(packet.bytes);
        if (packetCode && (!code || packetCode == code))
            packets.push_back(packet.bytes);
    }
    return packets;
}

// When the device received each system packet with the code since its
// statistics were last reset, in order.
inline std::vector<std::chrono::steady_clock::time_point> arrivals(devsim::SimulatedDevice& device, uint32_t code)
{
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const auto& packet : device.receivedSystemCommands(code))
        times.push_back(packet.time);
    return times;
}
