#pragma once

#include "devsim/fault.h"
#include "devsim/runningpreset.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace devsim {

struct DeviceConfig
{
    std::string address = "127.0.0.1";
    // 0 binds a free port (see commandPort()); the protocol's port is 13104.
    unsigned short commandPort = 13104;
    // Where replies go on the sender's address: 13105, polls 13106.
    unsigned short replyPort = 13105;
    unsigned short pollReplyPort = 13106;
    std::string name = "Simulated";
    uint32_t deviceType = 3;
    // Status bits 0-6: power on, powered, loaded, started, ready, over-
    // temperature alarm, overheat. Power on walks the first five up one
    // step every powerStepMs (0: at once); power off clears them.
    uint32_t statusWord = 0x1F;
    int powerStepMs = 150;
    uint32_t resetStatus = 0;
    // Status replies of 26 bytes, without the reset-status word.
    bool shortStatusReply = false;
    // Seeds the draws of the faults' shares.
    unsigned seed = 1;
    // Received datagrams kept for receivedPackets(), the oldest dropped
    // first; none in scale mode.
    std::size_t packetLogSize = 4096;
    // Bytes per chunk of the host-driven reads the device answers.
    uint32_t chunkSize = 1024;
    // Bytes the device asks for per request in device-pulled writes, how
    // long it waits for each answer and how often it asks again.
    uint32_t pullChunkSize = 1024;
    int pullTimeoutMs = 300;
    int pullAttempts = 5;
    // Sends the 0x00150000 notice before pulling a block.
    bool pullNotice = true;
    int presetSlots = 8;
    std::vector<uint32_t> levelChannels = {0, 1, 32, 33, 34, 35, 36, 37};
    // Off: every level reply gives 0.5. On: each channel's level swings
    // between 0.1 and 0.9, reply after reply, as a signal would.
    bool movingLevels = false;
    // Hundreds of devices in one process: counters only (no per-packet
    // records in DeviceStats, no packet log) and a small receive buffer.
    bool scaleMode = false;
};

// One datagram the device received, as it arrived.
struct LoggedPacket
{
    std::chrono::steady_clock::time_point time;
    std::vector<uint8_t> bytes;
};

// What a device has seen, for tests.
struct DeviceStats
{
    int keepAlives = 0;
    int discoveryPolls = 0;
    std::vector<std::chrono::steady_clock::time_point> keepAliveTimes;
    std::map<uint32_t, int> systemCommands;  // by code
    std::vector<std::pair<uint32_t, uint32_t>> parameters;  // address, value bits
    // Set-parameter writes that the running preset could not hold, so
    // nothing changed; each also logs a line, except in scale mode.
    int refusedParameters = 0;
    std::vector<std::pair<uint32_t, uint32_t>> dataRequests;  // offset, size of host-driven reads
    std::vector<uint32_t> requestIds;  // of every packet received, in order
    std::optional<uint32_t> newAddress;
    int receivedLost = 0;
    int answeredPullChunks = 0;
    int badPullChunks = 0;
    int completedPulls = 0;
    int failedPulls = 0;
    // Replies sent (after the faults): poll replies, and system replies by
    // code.
    int pollRepliesSent = 0;
    std::map<uint32_t, int> systemRepliesSent;
    // Packets addressed to another group, ignored.
    int otherGroupPackets = 0;
    // Every datagram taken (of the device's group, not lost by a fault),
    // discovery polls included; counted in scale mode too.
    int received = 0;
    // The last set-parameter command and when it arrived; kept in scale
    // mode too.
    struct Parameter
    {
        uint32_t address = 0;
        uint32_t valueBits = 0;
        std::chrono::steady_clock::time_point time;
    };
    std::optional<Parameter> lastParameter;
};

struct StoredPreset
{
    std::string name;
    std::vector<uint8_t> data;
};

// One simulated device: a UDP socket bound to its own address at the
// command port (address reuse on), the preset it runs, which keeps every
// set-parameter write and channel-PEQ block it can hold (RunningPreset), a
// preset memory with named slots that stores and loads that preset, block
// reads served and block writes pulled, and per-test faults on what it
// sends. Packets are dispatched by packet kind, system commands by code.
// All handling runs on the io_context's thread; the accessors may be
// called from any thread. Destroy the device only when the io_context is
// not running (DeviceRunner does this).
class SimulatedDevice
{
public:
    SimulatedDevice(boost::asio::io_context& io, const std::string& address);
    SimulatedDevice(boost::asio::io_context& io, const DeviceConfig& config);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    unsigned short commandPort() const { return m_commandPort; }
    // The address the device answers at now (an address change moves it).
    std::string address() const;
    // Where replies go on the sender's address (polls keep their own port).
    void setReplyPort(unsigned short port) { m_replyPort = port; }
    const DeviceConfig& config() const { return m_config; }

    // Handles one received datagram; also the entry for datagrams that a
    // shared socket receives on the device's behalf.
    void handleDatagram(const uint8_t* data, std::size_t size, const boost::asio::ip::udp::endpoint& from);

    // The running preset: what an upload reads, with the changes made to
    // it since it was set, loaded or downloaded.
    void setCurrentPreset(const std::vector<uint8_t>& data);
    std::vector<uint8_t> currentPreset() const;
    void setCurrentPresetIndex(int index);
    int currentPresetIndex() const;
    void setStoredPreset(int index, const StoredPreset& preset);
    std::optional<StoredPreset> storedPreset(int index) const;
    // A block served by host-driven reads of the given code (other than the
    // current preset and the preset list, which the device builds itself).
    void setBlock(uint32_t code, const std::vector<uint8_t>& data);
    // The last block pulled with the given code (6 DSP image, 7 FPGA image).
    std::vector<uint8_t> pulledImage(uint32_t code) const;
    void setStatusWord(uint32_t status);
    uint32_t statusWord() const;
    // Sets or clears the temperature alarm bits (0x20, 0x40) of the status.
    void setAlarms(uint32_t alarmBits);
    void setSilent(bool silent);
    // The group number the host gave the device (0: none). Packets whose
    // group byte is neither 0 nor the low byte of this number are ignored.
    uint32_t group() const;
    // The last PEQ node record received for the channel; empty when none.
    std::vector<uint8_t> channelPeq(uint32_t channel) const;

    // A test's hold on the answers the host waits for: from now on the
    // replies to system commands of this code are kept back (before any
    // fault applies) instead of sent, until releaseHeldReplies().
    void holdReplies(uint32_t code);
    // How many replies are kept back now.
    std::size_t heldReplyCount() const;
    // Sends the replies kept back as they were made, in order, from the
    // device's thread (silence does not stop them), and keeps none back
    // from then on.
    void releaseHeldReplies();

    void addFault(const Fault& fault);
    // The next `count` non-empty chunks of a device-pulled write fail the
    // device's CRC-32 check, as if damaged on the way; the device asks for
    // them again.
    void damageReceivedChunks(int count);
    void clearFaults();
    DeviceStats stats() const;
    // The last config().packetLogSize datagrams received, in order, whole
    // and with their arrival times: those of other groups and those a
    // fault lost are not in it, those a silent device ignored are.
    std::vector<LoggedPacket> receivedPackets() const;
    // Those of receivedPackets() that are system commands with this code.
    std::vector<LoggedPacket> receivedSystemCommands(uint32_t code) const;
    // Also empties the packet log.
    void resetStats();
    // A test's barrier: a set-parameter datagram at MarkerParameter is a
    // marker, which the device handles in turn with the others: it closes
    // the record there. The packets logged before it become markedPackets(),
    // the stats and the packet log start afresh after it (the marker itself
    // is in neither), and its value becomes lastMarker() (0: none yet).
    // Faults, groups and silence never touch a marker.
    uint32_t lastMarker() const;
    std::vector<LoggedPacket> markedPackets() const;

    // Sends raw bytes from the device's socket to the host's reply port.
    void sendRaw(const std::vector<uint8_t>& datagram, const std::string& hostAddress);

private:
    using Handler = std::function<void(const uint8_t*, std::size_t, const boost::asio::ip::udp::endpoint&)>;

    struct PullTransfer
    {
        bool active = false;
        uint32_t code = 0;
        boost::asio::ip::udp::endpoint host;
        std::vector<uint8_t> data;
        int attemptsLeft = 0;
        uint64_t generation = 0;
    };

    void startReceive();
    void buildDispatch();
    boost::asio::ip::udp::endpoint replyEndpoint(const boost::asio::ip::udp::endpoint& from) const;

    void onPoll(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onSystem(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onParameter(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onSetIp(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    // Answers at the new address from here on (the old one when the new
    // one cannot be bound).
    void moveTo(const boost::asio::ip::address_v4& address);
    void bindSocket(const boost::asio::ip::address_v4& address);
    void powerOn();
    void powerOff();
    void armPowerStep();

    void replyStatus(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void replyLevels(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void replyChunk(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void replyAck(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onSetChannelPeq(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onSetGroup(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onStorePreset(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onLoadPreset(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onErasePreset(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onStartPull(const uint8_t* p, std::size_t n, const boost::asio::ip::udp::endpoint& from);
    void onPullAnswer(const uint8_t* p, std::size_t n);

    // Whether fault i affects a datagram of this kind and code; counts the
    // match. Called with m_mutex held.
    bool faultHits(std::size_t i, uint32_t packetKind, uint32_t code);

    void sendPullRequest();
    void armPullTimer();
    // The block a host-driven read of `code` reads (null: none), and the
    // offset field of its final empty chunk. Called with m_mutex held.
    const std::vector<uint8_t>* readableBlock(uint32_t code, uint32_t& finalOffset);

    // Sends through the fault plan.
    void send(std::vector<uint8_t> datagram, const boost::asio::ip::udp::endpoint& to);
    // Sends `copies` copies of the datagram after delayMs (0: now).
    void sendLater(std::vector<uint8_t> datagram, const boost::asio::ip::udp::endpoint& to, int delayMs,
                   int copies);
    void sendNow(const std::vector<uint8_t>& datagram, const boost::asio::ip::udp::endpoint& to);

    boost::asio::io_context& m_io;
    DeviceConfig m_config;
    boost::asio::ip::udp::socket m_socket;
    unsigned short m_commandPort = 0;
    std::atomic<unsigned short> m_replyPort;
    boost::asio::ip::udp::endpoint m_from;
    std::vector<uint8_t> m_buffer;
    std::map<uint32_t, Handler> m_kindHandlers;
    std::map<uint32_t, Handler> m_systemHandlers;
    boost::asio::steady_timer m_pullTimer;
    boost::asio::steady_timer m_powerTimer;

    mutable std::mutex m_mutex;
    RunningPreset m_running;
    int m_currentIndex = 0;
    std::map<int, StoredPreset> m_stored;
    std::map<uint32_t, std::vector<uint8_t>> m_blocks;
    std::vector<uint8_t> m_namesBlock;
    std::map<uint32_t, std::vector<uint8_t>> m_pulledImages;
    uint32_t m_statusWord = 0;
    bool m_silent = false;
    uint32_t m_group = 0;
    std::map<uint32_t, std::vector<uint8_t>> m_channelPeq;
    std::vector<Fault> m_faults;
    std::vector<int> m_faultMatches;
    std::mt19937 m_random;
    std::deque<LoggedPacket> m_packets;
    std::vector<LoggedPacket> m_markedPackets;
    uint32_t m_lastMarker = 0;
    std::string m_address;
    int m_corruptReceived = 0;
    DeviceStats m_stats;
    PullTransfer m_pull;
    // Level replies sent so far (io_context thread only).
    uint32_t m_levelReplies = 0;
    // A datagram held back by a Reorder fault.
    std::optional<std::pair<std::vector<uint8_t>, boost::asio::ip::udp::endpoint>> m_held;
    // The code whose replies holdReplies() keeps back, and those kept.
    std::optional<uint32_t> m_holdCode;
    std::vector<std::pair<std::vector<uint8_t>, boost::asio::ip::udp::endpoint>> m_heldReplies;
};

}  // namespace devsim
