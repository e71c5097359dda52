/*
 * Simulates one device on a UDP socket bound to its own address. The receive loop checks each
 * datagram, counts and logs it, and dispatches it by packet kind and then by system command code
 * to a handler that builds the reply. Every datagram the device builds itself passes through
 * send(), which applies test holds and the configured faults before sendLater and sendNow put it
 * on the socket. Downloads run the other way: a start command makes the device pull chunks from
 * the host, with a timer that asks again and gives up after the configured attempts. State under
 * m_mutex is shared with test code on other threads; handlers release the lock before calling any
 * member that takes it again, and socket work asked for from other threads is posted to the
 * io_context.
 */
#include "devsim/simulateddevice.h"

#include "devsim/devsimprotocol.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/socket_base.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace devsim {

using boost::asio::ip::udp;

// Builds a default configuration with only the address set and delegates to the full constructor.
SimulatedDevice::SimulatedDevice(boost::asio::io_context& io, const std::string& address)
    : SimulatedDevice(io, [&] {
          DeviceConfig config;
          config.address = address;
          return config;
      }())
{
}

// Each device gets a smaller 4096-byte receive buffer in scale mode and a 65536-byte buffer
// otherwise.
SimulatedDevice::SimulatedDevice(boost::asio::io_context& io, const DeviceConfig& config)
    : m_io(io), m_config(config), m_socket(io), m_replyPort(config.replyPort),
      m_buffer(config.scaleMode ? 4096 : 65536), m_pullTimer(io), m_powerTimer(io),
      m_statusWord(config.statusWord), m_random(config.seed), m_address(config.address)
{
    // bindSocket reads m_commandPort, so it is set first. Reading the bound port back afterwards
    // gives the port the system chose when the configured one is 0.
    m_commandPort = config.commandPort;
    bindSocket(boost::asio::ip::make_address_v4(config.address));
    m_commandPort = m_socket.local_endpoint().port();
    // The handlers are in place before the first datagram can arrive.
    buildDispatch();
    startReceive();
}

// moveTo uses this again with the same port and another address.
void SimulatedDevice::bindSocket(const boost::asio::ip::address_v4& address)
{
    m_socket.open(udp::v4());
    m_socket.set_option(boost::asio::socket_base::reuse_address(true));
    m_socket.bind(udp::endpoint(address, m_commandPort));
}

std::string SimulatedDevice::address() const
{
    // Locked because moveTo rewrites m_address.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

SimulatedDevice::~SimulatedDevice()
{
    // Closing cancels the pending receive, whose handler then sees operation_aborted and arms no
    // other.
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

void SimulatedDevice::buildDispatch()
{
    using namespace std::placeholders;
    // Wraps a member with the (data, size, sender) signature into a Handler bound to this device.
    auto bind = [this](void (SimulatedDevice::*member)(const uint8_t*, std::size_t, const udp::endpoint&)) {
        return Handler(std::bind(member, this, _1, _2, _3));
    };
    m_kindHandlers[KindPoll] = bind(&SimulatedDevice::onPoll);
    m_kindHandlers[KindSystem] = bind(&SimulatedDevice::onSystem);
    m_kindHandlers[KindParameter] = bind(&SimulatedDevice::onParameter);
    m_kindHandlers[KindSetIp] = bind(&SimulatedDevice::onSetIp);

    // A system code without an entry is counted in onSystem and otherwise ignored.
    m_systemHandlers[CodeStatus] = bind(&SimulatedDevice::replyStatus);
    for (uint32_t code : {CodeHwRta, CodeChannelRta, CodeLimiterRta})
        m_systemHandlers[code] = bind(&SimulatedDevice::replyLevels);
    for (uint32_t code : {CodeUploadPreset, CodePresetsList, CodeReadFlash, CodeReadFpga})
        m_systemHandlers[code] = bind(&SimulatedDevice::replyChunk);
    for (uint32_t code : {CodeDownloadArm, CodeDownloadFpga, CodeDownloadPreset})
        m_systemHandlers[code] = bind(&SimulatedDevice::onStartPull);
    m_systemHandlers[CodeStorePreset] = bind(&SimulatedDevice::onStorePreset);
    m_systemHandlers[CodeLoadPreset] = bind(&SimulatedDevice::onLoadPreset);
    m_systemHandlers[CodeErasePreset] = bind(&SimulatedDevice::onErasePreset);
    m_systemHandlers[CodeSetChannelPeq] = bind(&SimulatedDevice::onSetChannelPeq);
    m_systemHandlers[CodeSetGroup] = bind(&SimulatedDevice::onSetGroup);
    for (uint32_t code : {CodeFirmwareUpgrade, CodeFirmwareUpgradeFpga})
        m_systemHandlers[code] = bind(&SimulatedDevice::replyAck);
    // Power commands change the status word and send no reply.
    m_systemHandlers[CodePowerOn] = [this](const uint8_t*, std::size_t, const udp::endpoint&) { powerOn(); };
    m_systemHandlers[CodePowerOff] = [this](const uint8_t*, std::size_t, const udp::endpoint&) { powerOff(); };
}

namespace {
// The power states walked through after power on, one per step.
constexpr uint32_t PowerSteps[] = {0x01, 0x03, 0x07, 0x0F, 0x1F};
// The status bits that power on and off touch; both leave the alarm bits 0x60 alone.
constexpr uint32_t PowerBits = 0x1F;
constexpr uint32_t AlarmBits = 0x60;

// 0x and eight hex digits, for log lines.
std::string hex32(uint32_t value)
{
    // 0x, eight digits and the terminating zero fill the 11 bytes.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}
}  // namespace

void SimulatedDevice::powerOn()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bit 0 is set from the first step on, so a second power on during the walk does not
        // restart it.
        if (m_statusWord & 0x01)
            return;  // on, or on its way
        // Without a step time the device is ready at once: the power bits jump to 0x1F.
        if (m_config.powerStepMs <= 0) {
            m_statusWord = (m_statusWord & ~PowerBits) | PowerSteps[std::size(PowerSteps) - 1];
            return;
        }
        m_statusWord = (m_statusWord & ~PowerBits) | PowerSteps[0];
    }
    // The timer is armed outside the lock, which its handler takes.
    armPowerStep();
}

void SimulatedDevice::armPowerStep()
{
    m_powerTimer.expires_after(std::chrono::milliseconds(m_config.powerStepMs));
    m_powerTimer.async_wait([this](const boost::system::error_code& error) {
        // A cancel from powerOff arrives as an error and ends the walk.
        if (error)
            return;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Each step moves the power bits to the next table entry: 0x07 becomes 0x0F and
            // another step follows, while 0x0F becomes 0x1F and the walk ends. Power bits that
            // match no entry, for example after setStatusWord, end the walk too.
            const uint32_t power = m_statusWord & PowerBits;
            for (std::size_t i = 0; i + 1 < std::size(PowerSteps); ++i) {
                if (power == PowerSteps[i]) {
                    m_statusWord = (m_statusWord & ~PowerBits) | PowerSteps[i + 1];
                    more = i + 2 < std::size(PowerSteps);
                    break;
                }
            }
        }
        if (more)
            armPowerStep();
    });
}

void SimulatedDevice::powerOff()
{
    // Cancelling stops the walk. A step handler that already runs finds power bits of 0, which
    // match no table entry, so it changes nothing.
    m_powerTimer.cancel();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusWord &= ~PowerBits;
}

void SimulatedDevice::startReceive()
{
    m_socket.async_receive_from(boost::asio::buffer(m_buffer), m_from,
                                [this](const boost::system::error_code& error, std::size_t bytes) {
                                    // Only a close, from the destructor or moveTo, aborts the
                                    // receive; the loop then stops instead of re-arming on a
                                    // closed socket.
                                    if (error == boost::asio::error::operation_aborted)
                                        return;
                                    // m_buffer and m_from are shared by every receive, so the
                                    // datagram is handled before the next receive is armed. Other
                                    // errors skip the datagram but keep the loop going.
                                    if (!error)
                                        handleDatagram(m_buffer.data(), bytes, m_from);
                                    startReceive();
                                });
}

udp::endpoint SimulatedDevice::replyEndpoint(const udp::endpoint& from) const
{
    // Replies go to the sender's address but at the configured reply port, not the port they came
    // from; the port is read atomically.
    return udp::endpoint(from.address(), m_replyPort.load());
}

void SimulatedDevice::handleDatagram(const uint8_t* data, std::size_t size, const udp::endpoint& from)
{
    // A datagram shorter than a header or without the magic byte and signature is dropped without
    // being counted.
    if (size < HeaderSize || data[1] != Magic || get32(data + 2) != Signature)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A parameter datagram with the marker address starts a new measuring span: the packet log
        // moves to m_markedPackets, the counters restart and the marker's value is kept. It is
        // checked before the group filter and is not answered.
        if (size >= 26 && (get32(data + 6) & 0xFFFF) == KindParameter && get32(data + 18) == MarkerParameter) {
            m_markedPackets.assign(m_packets.begin(), m_packets.end());
            m_packets.clear();
            m_stats = DeviceStats();
            m_lastMarker = get32(data + 22);
            return;
        }
        // Byte 0 is the group: 0 reaches every device, and any other value reaches only a device
        // whose group has that low byte.
        if (data[0] != 0 && data[0] != (m_group & 0xFF)) {
            ++m_stats.otherGroupPackets;
            return;
        }
        const uint32_t packetKind = get32(data + 6) & 0xFFFF;
        const uint32_t code = size >= 22 ? get32(data + 18) : 0;
        m_faultMatches.resize(m_faults.size(), 0);
        for (std::size_t i = 0; i < m_faults.size(); ++i) {
            // Only received drop faults are checked here, and the first that hits loses the
            // datagram. Datagrams of another group never get this far, so they never advance a
            // fault's count.
            if (m_faults[i].received && m_faults[i].kind == Fault::Kind::Drop && faultHits(i, packetKind, code)) {
                ++m_stats.receivedLost;
                return;
            }
        }
        ++m_stats.received;
        if (!m_config.scaleMode)
            m_stats.requestIds.push_back(get32(data + 10));
        if (!m_config.scaleMode && m_config.packetLogSize > 0) {
            // The log keeps at most packetLogSize datagrams and drops the oldest first.
            if (m_packets.size() >= m_config.packetLogSize)
                m_packets.pop_front();
            m_packets.push_back(LoggedPacket{std::chrono::steady_clock::now(), std::vector<uint8_t>(data, data + size)});
        }
        // A silent device still counts and logs what it receives but answers nothing.
        if (m_silent)
            return;
    }
    // Dispatch runs after the lock is released, since the handlers take the same non-recursive
    // mutex.
    auto handler = m_kindHandlers.find(get32(data + 6) & 0xFFFF);
    if (handler != m_kindHandlers.end())
        handler->second(data, size, from);
}

void SimulatedDevice::onPoll(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A poll whose word at 14 is 18 counts as a keep-alive, any other poll as discovery; both
        // get the same reply.
        if (get32(p + 14) == 18) {
            ++m_stats.keepAlives;
            if (!m_config.scaleMode)
                m_stats.keepAliveTimes.push_back(std::chrono::steady_clock::now());
        } else {
            ++m_stats.discoveryPolls;
        }
    }
    // The reply carries the poll's request id, the name in the 16 bytes from offset 18 and the
    // device type at 34, and goes to the poll reply port.
    std::vector<uint8_t> reply = makePacket(50, KindPoll, get32(p + 10), 0);
    // A longer name is cut to 16 bytes; a name of exactly 16 bytes leaves no room for a
    // terminating zero in the field.
    std::memcpy(&reply[18], m_config.name.data(), std::min<std::size_t>(m_config.name.size(), 16));
    put32(&reply[34], m_config.deviceType);
    send(std::move(reply), udp::endpoint(from.address(), m_config.pollReplyPort));
}

void SimulatedDevice::onSystem(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    // Answers of the host in a device-pulled transfer.
    if (get32(p + 10) == IdDevicePull && n >= 34) {
        onPullAnswer(p, n);
        return;
    }
    if (n < 22)
        return;
    const uint32_t code = get32(p + 18);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before dispatch, so codes without a handler still show up in the stats.
        ++m_stats.systemCommands[code];
    }
    auto handler = m_systemHandlers.find(code);
    if (handler != m_systemHandlers.end())
        handler->second(p, n, from);
}

void SimulatedDevice::onParameter(const uint8_t* p, std::size_t n, const udp::endpoint&)
{
    // Parameter writes are not answered. The write is recorded before it is applied, so a refused
    // write still appears in the stats.
    if (n < 26)
        return;
    const uint32_t address = get32(p + 18);
    const uint32_t value = get32(p + 22);
    std::string why;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stats.lastParameter = DeviceStats::Parameter{address, value, std::chrono::steady_clock::now()};
        if (!m_config.scaleMode)
            m_stats.parameters.emplace_back(address, value);
        // False with an empty `why` means an unreadable preset whose reason was already given: the
        // write is counted but not logged again.
        if (!m_running.applyParameter(address, value, why))
            ++m_stats.refusedParameters;
    }
    if (!why.empty() && !m_config.scaleMode)
        std::cerr << "devsim: " << m_config.name << " keeps no write of " << hex32(value) << " to " << hex32(address)
                  << ": " << why << std::endl;
}

void SimulatedDevice::onSetIp(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    // The new address is the word at offset 14.
    const uint32_t newAddress = get32(p + 14);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stats.newAddress = newAddress;
    }
    // Acknowledged from the old address, then the device moves.
    send(makePacket(HeaderSize, KindSetIp, get32(p + 10), 0), replyEndpoint(from));
    // Posted rather than called. Once this returns, the receive handler re-arms on the old socket;
    // the posted moveTo then closes that socket, aborting the pending receive, before it binds the
    // new address.
    boost::asio::post(m_io, [this, newAddress] { moveTo(boost::asio::ip::address_v4(newAddress)); });
}

void SimulatedDevice::moveTo(const boost::asio::ip::address_v4& address)
{
    const auto previous = boost::asio::ip::make_address_v4(this->address());
    // Asking for the current address changes nothing, and the socket keeps its pending receive.
    if (address == previous)
        return;
    boost::system::error_code ignored;
    m_socket.close(ignored);
    try {
        // Binds the new address with the same command port.
        bindSocket(address);
    } catch (const boost::system::system_error& e) {
        std::cerr << "devsim: " << m_config.name << " cannot move to " << address.to_string() << ": " << e.what()
                  << "; stays at " << previous.to_string() << std::endl;
        // A failed bind leaves the device where it was: the socket is bound to the previous
        // address again and m_address still names it.
        m_socket.close(ignored);
        bindSocket(previous);
        startReceive();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Updated only after the bind succeeded, so address() names the address the socket is on.
        m_address = address.to_string();
    }
    startReceive();
}

void SimulatedDevice::replyStatus(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    // The long reply adds the configured reset status after the status word; --short-status leaves
    // it out.
    const bool withReset = !m_config.shortStatusReply;
    std::vector<uint8_t> reply = makePacket(withReset ? 30 : 26, KindSystem, get32(p + 10), withReset ? 12 : 8);
    put32(&reply[18], CodeStatus);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read under the lock because power steps and tests change the status word.
        put32(&reply[22], m_statusWord);
    }
    if (withReset)
        put32(&reply[26], m_config.resetStatus);
    send(std::move(reply), replyEndpoint(from));
}

void SimulatedDevice::replyLevels(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    const auto& channels = m_config.levelChannels;
    // Layout: the request's code at 18 and the channel count at 22, then eight bytes per channel
    // from 26, holding its id and a float level.
    std::vector<uint8_t> reply = makePacket(26 + 8 * channels.size(), KindSystem, get32(p + 10), 0);
    put32(&reply[18], get32(p + 18));
    put32(&reply[22], static_cast<uint32_t>(channels.size()));
    // Each reply advances the turn, so moving levels change from one reply to the next.
    const uint32_t turn = m_levelReplies++;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        put32(&reply[26 + 8 * i], channels[i]);
        const float value =
            m_config.movingLevels ? 0.5f + 0.4f * static_cast<float>(std::sin(0.7 * turn + 1.9 * i)) : 0.5f;
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        put32(&reply[30 + 8 * i], bits);
    }
    send(std::move(reply), replyEndpoint(from));
}

// Called with m_mutex held. The returned pointer stays valid only while the lock is held, since
// later calls rebuild the running preset's bytes and the names block. finalOffset is what the
// empty last chunk reports in its offset field.
const std::vector<uint8_t>* SimulatedDevice::readableBlock(uint32_t code, uint32_t& finalOffset)
{
    if (code == CodeUploadPreset) {
        // Served through RunningPreset, so an upload includes the changes made by parameter
        // writes.
        const std::vector<uint8_t>& preset = m_running.bytes();
        finalOffset = static_cast<uint32_t>(preset.size());
        return &preset;
    }
    if (code == CodePresetsList) {
        // One zero-filled slot of PresetNameSlot bytes per preset slot; a negative slot count
        // gives an empty list.
        m_namesBlock.assign(PresetNameSlot * static_cast<std::size_t>(std::max(m_config.presetSlots, 0)), 0);
        for (const auto& [index, preset] : m_stored) {
            // Stored presets outside the slot range are left out of the list, and names are cut to
            // the slot size.
            if (index < 0 || index >= m_config.presetSlots)
                continue;
            std::memcpy(&m_namesBlock[PresetNameSlot * index], preset.name.data(),
                        std::min(preset.name.size(), PresetNameSlot));
        }
        // The list's end chunk reports the running preset's index instead of a size.
        finalOffset = static_cast<uint32_t>(m_currentIndex);
        return &m_namesBlock;
    }
    auto block = m_blocks.find(code);
    if (block == m_blocks.end() && (code == CodeReadFlash || code == CodeReadFpga)) {
        // Flash and FPGA memory hold something to read until a test sets
        // its own block: a pattern of the memory's size.
        std::vector<uint8_t> content(code == CodeReadFlash ? FlashSize : FpgaSize);
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<uint8_t>((i * 31 + (i >> 8) + code) & 0xFF);
        block = m_blocks.emplace(code, std::move(content)).first;
    }
    // Any other code without a block answers with one empty chunk at offset 0.
    if (block == m_blocks.end()) {
        finalOffset = 0;
        return nullptr;
    }
    finalOffset = static_cast<uint32_t>(block->second.size());
    return &block->second;
}

void SimulatedDevice::replyChunk(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    // Request layout: code at 18, offset at 22, wanted size at 26.
    if (n < 30)
        return;
    const uint32_t code = get32(p + 18);
    const uint32_t offset = get32(p + 22);
    const uint32_t wanted = get32(p + 26);
    std::vector<uint8_t> reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_config.scaleMode)
            m_stats.dataRequests.emplace_back(offset, wanted);
        uint32_t finalOffset = 0;
        const std::vector<uint8_t>* block = readableBlock(code, finalOffset);
        const uint32_t total = block ? static_cast<uint32_t>(block->size()) : 0;
        // The chunk is the smallest of the wanted size, the chunk size and what is left: 1000
        // bytes, offset 960, wanted 512 and chunk size 256 give 40 bytes. An offset at or past the
        // end gives 0, and so does a wanted size of 0.
        const uint32_t size = offset >= total ? 0 : std::min({wanted, m_config.chunkSize, total - offset});
        reply = makePacket(34 + size, KindSystem, get32(p + 10), 16 + size);
        put32(&reply[18], code);
        // A data chunk echoes its offset; the empty chunk that ends the block reports finalOffset
        // instead.
        put32(&reply[22], size ? offset : finalOffset);
        put32(&reply[26], size);
        if (size) {
            std::memcpy(&reply[34], block->data() + offset, size);
            // Only data chunks get the CRC-32 word at 30 set.
            put32(&reply[30], crc32(&reply[34], size));
        }
    }
    // Sent outside the lock, because send() takes it itself.
    send(std::move(reply), replyEndpoint(from));
}

void SimulatedDevice::replyAck(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    std::vector<uint8_t> reply = makePacket(22, KindSystem, get32(p + 10), 4);
    // The acknowledgement echoes the command's code.
    put32(&reply[18], get32(p + 18));
    send(std::move(reply), replyEndpoint(from));
}

void SimulatedDevice::onSetChannelPeq(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    // A PEQ node record: node chunk head (32 bytes) and band count.
    const std::size_t size = n >= 34 ? get32(p + 26) : 0;
    const uint8_t* node = p + 34;
    // The record must be at least the 32-byte head plus the band count (36 bytes) and must arrive
    // whole. It must also match its CRC, start with the node chunk tag, state its own size at 4
    // and name the PEQ type at 24.
    const bool valid = n >= 34 && size >= 36 && size <= n - 34 && crc32(node, size) == get32(p + 30) &&
                       get32(node) == ChunkNode && get32(node + 4) == size && get32(node + 24) == NodePeq;
    if (valid) {
        const uint32_t channel = get32(p + 22);
        std::string why;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The raw record is kept for channelPeq() whether or not the running preset takes it.
            m_channelPeq[channel].assign(node, node + size);
            m_running.replacePeqNode(channel, node, size, why);
        }
        // Acknowledged all the same: the block itself arrived whole.
        if (!why.empty() && !m_config.scaleMode)
            std::cerr << "devsim: " << m_config.name << " keeps no PEQ block for channel " << channel << ": " << why
                      << std::endl;
    }
    // A refused block is answered with 0x01 in bits 16 to 23 of the kind word.
    std::vector<uint8_t> reply = makePacket(22, KindSystem | (valid ? 0u : 0x010000u), get32(p + 10), 4);
    put32(&reply[18], CodeSetChannelPeq);
    send(std::move(reply), replyEndpoint(from));
}

void SimulatedDevice::onSetGroup(const uint8_t* p, std::size_t n, const udp::endpoint&)
{
    if (n < 26)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The group is read at 22 and not answered; handleDatagram filters by it from now on.
    m_group = get32(p + 22);
}

void SimulatedDevice::onStorePreset(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    if (n < 34)
        return;
    const int index = static_cast<int>(get32(p + 22));
    // The name length is cut to the bytes that arrived: a stated 64 in a 40-byte datagram gives 6
    // bytes.
    const std::size_t size = std::min<std::size_t>(get32(p + 26), n - 34);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stores the running preset as it is now, with its changes, under that index, replacing
        // any preset there.
        m_stored[index] = StoredPreset{std::string(reinterpret_cast<const char*>(p + 34), size), m_running.bytes()};
    }
    replyAck(p, n, from);
}

void SimulatedDevice::onLoadPreset(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    if (n < 26)
        return;
    const int index = static_cast<int>(get32(p + 22));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto stored = m_stored.find(index);
        if (stored != m_stored.end()) {
            // Loading drops the changes made to the previous running preset. An unknown index
            // changes nothing but is acknowledged all the same.
            m_running.assign(stored->second.data);
            m_currentIndex = index;
        }
    }
    replyAck(p, n, from);
}

void SimulatedDevice::onErasePreset(const uint8_t* p, std::size_t n, const udp::endpoint& from)
{
    if (n < 26)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Erasing a missing index is no error; the running preset and the current index stay as
        // they were.
        m_stored.erase(static_cast<int>(get32(p + 22)));
    }
    replyAck(p, n, from);
}

void SimulatedDevice::onStartPull(const uint8_t* p, std::size_t, const udp::endpoint& from)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A new start replaces any pull in progress; the generation bump leaves the old pull's
        // timer with a stale generation.
        m_pull.active = true;
        m_pull.code = get32(p + 18);
        m_pull.host = replyEndpoint(from);
        m_pull.data.clear();
        m_pull.attemptsLeft = m_config.pullAttempts;
        ++m_pull.generation;
    }
    // The optional notice goes out before the first request.
    if (m_config.pullNotice)
        send(makePacket(HeaderSize, KindWordPullNotice, IdDevicePull, 0), replyEndpoint(from));
    sendPullRequest();
}

void SimulatedDevice::sendPullRequest()
{
    std::vector<uint8_t> request = makePacket(30, KindSystem, IdDevicePull, 12);
    udp::endpoint host;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing is asked for once the pull has ended or failed.
        if (!m_pull.active)
            return;
        put32(&request[18], m_pull.code);
        // The offset asked for is the number of bytes received so far.
        put32(&request[22], static_cast<uint32_t>(m_pull.data.size()));
        put32(&request[26], m_config.pullChunkSize);
        host = m_pull.host;
    }
    send(std::move(request), host);
    // Each request re-arms the timer; expires_after cancels the previous wait, whose handler then
    // gets an error.
    armPullTimer();
}

void SimulatedDevice::armPullTimer()
{
    uint64_t generation;
    std::size_t progress;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        generation = m_pull.generation;
        progress = m_pull.data.size();
    }
    m_pullTimer.expires_after(std::chrono::milliseconds(m_config.pullTimeoutMs));
    m_pullTimer.async_wait([this, generation, progress](const boost::system::error_code& error) {
        if (error)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A timeout counts only for the same pull with no new data since the request; after
            // progress or a new start the snapshot no longer matches.
            if (!m_pull.active || m_pull.generation != generation || m_pull.data.size() != progress)
                return;
            // With pullAttempts 3 a chunk is asked for three times in all: the first two timeouts
            // resend, the third gives up.
            if (--m_pull.attemptsLeft <= 0) {
                m_pull.active = false;
                ++m_stats.failedPulls;
                return;
            }
        }
        sendPullRequest();
    });
}

void SimulatedDevice::onPullAnswer(const uint8_t* p, std::size_t n)
{
    const uint32_t code = get32(p + 18);
    const uint32_t offset = get32(p + 22);
    const uint32_t size = get32(p + 26);
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An answer for another code or offset, such as a duplicate or a late copy of a chunk
        // already taken, is ignored and not counted.
        if (!m_pull.active || code != m_pull.code || offset != m_pull.data.size())
            return;
        bool damaged = false;
        // damageReceivedChunks counts down here: each of the next non-empty chunks is treated as
        // damaged.
        if (size > 0 && m_corruptReceived > 0) {
            --m_corruptReceived;
            damaged = true;
        }
        // A chunk must fit in the datagram and in the chunk size asked for, and must match its
        // CRC. onSystem already makes sure that n is at least 34.
        if (damaged || size > n - 34 || size > m_config.pullChunkSize || crc32(p + 34, size) != get32(p + 30)) {
            ++m_stats.badPullChunks;
            return;  // asked again when the timer runs out
        }
        ++m_stats.answeredPullChunks;
        // An empty chunk ends the pull: a preset becomes the running preset, and any other image
        // is kept for pulledImage().
        if (size == 0) {
            m_pull.active = false;
            ++m_stats.completedPulls;
            if (m_pull.code == CodeDownloadPreset)
                m_running.assign(m_pull.data);
            else
                m_pulledImages[m_pull.code] = m_pull.data;
            finished = true;
        } else {
            m_pull.data.insert(m_pull.data.end(), p + 34, p + 34 + size);
            // Progress restores the full number of attempts for the next chunk.
            m_pull.attemptsLeft = m_config.pullAttempts;
        }
    }
    // Once finished, the pending timeout is cancelled; otherwise the next chunk is asked for at
    // once.
    if (finished)
        m_pullTimer.cancel();
    else
        sendPullRequest();
}

void SimulatedDevice::send(std::vector<uint8_t> datagram, const udp::endpoint& to)
{
    // A datagram shorter than 22 bytes has code 0, which no fault with a code matches.
    const uint32_t code = datagram.size() >= 22 ? get32(&datagram[18]) : 0;
    bool drop = false;
    bool duplicate = false;
    bool hold = false;
    int delayMs = 0;
    std::optional<std::pair<std::vector<uint8_t>, udp::endpoint>> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t packetKind = datagram.size() >= 10 ? get32(&datagram[6]) & 0xFFFF : 0;
        // Replies held by holdReplies skip every fault and wait for releaseHeldReplies.
        if (m_holdCode && packetKind == KindSystem && code == *m_holdCode) {
            m_heldReplies.emplace_back(std::move(datagram), to);
            return;
        }
        m_faultMatches.resize(m_faults.size(), 0);
        // Every send fault that hits is applied, so faults combine. Each fault checked advances
        // its own match count, even when an earlier one already drops the datagram.
        for (std::size_t i = 0; i < m_faults.size(); ++i) {
            const Fault& fault = m_faults[i];
            if (fault.received || !faultHits(i, packetKind, code))
                continue;
            switch (fault.kind) {
            case Fault::Kind::Drop:
                drop = true;
                break;
            case Fault::Kind::Delay:
                // Of several delays the longest wins.
                delayMs = std::max(delayMs, fault.delayMs);
                break;
            case Fault::Kind::Duplicate:
                duplicate = true;
                break;
            case Fault::Kind::Reorder:
                hold = true;
                break;
            case Fault::Kind::CorruptCrc:
                if (datagram.size() >= 34)
                    put32(&datagram[30], get32(&datagram[30]) ^ 0xA5A5A5A5u);
                break;
            case Fault::Kind::WrongOffset:
                if (datagram.size() >= 34)
                    put32(&datagram[22], get32(&datagram[22]) + fault.offsetDelta);
                break;
            case Fault::Kind::ErrorStatus:
                // Replaces bits 16 to 23 of the kind word and keeps the others.
                put32(&datagram[6], (get32(&datagram[6]) & 0xFF00FFFFu) | ((fault.status & 0xFF) << 16));
                break;
            }
        }
        // A drop wins over every other fault, and a datagram already held by reorder stays held.
        if (drop)
            return;
        // Reorder holds one datagram at a time: the next datagram sent goes out first, and the
        // held one right after it. If a datagram is already waiting, a second reorder hit is sent
        // normally and releases the first.
        if (hold && !m_held) {
            m_held.emplace(std::move(datagram), to);
            return;
        }
        released.swap(m_held);
    }
    sendLater(std::move(datagram), to, delayMs, duplicate ? 2 : 1);
    // The released datagram goes out at once, so if this one is delayed the held one arrives
    // first.
    if (released)
        sendNow(released->first, released->second);
}

bool SimulatedDevice::faultHits(std::size_t i, uint32_t packetKind, uint32_t code)
{
    const Fault& fault = m_faults[i];
    // A fault matches by code and packet kind, with 0 standing for any; only matches advance its
    // counter.
    if ((fault.code != 0 && fault.code != code) || (fault.packetKind != 0 && fault.packetKind != packetKind))
        return false;
    const int match = m_faultMatches[i]++;
    // With skip=2 count=1, matches 0 and 1 pass, match 2 is hit, and matches from 3 on pass again;
    // count -1 leaves no upper end.
    if (match < fault.skip || (fault.count >= 0 && match >= fault.skip + fault.count))
        return false;
    // The generator is drawn from only when share is below 1, so faults with a full share leave
    // the seeded sequence untouched.
    return fault.share >= 1.0 || std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < fault.share;
}

void SimulatedDevice::sendLater(std::vector<uint8_t> datagram, const udp::endpoint& to, int delayMs, int copies)
{
    // The copies leave back to back from this one thread, so the host gets
    // them in this order and before anything sent afterwards.
    auto sendCopies = [this, to, copies](const std::vector<uint8_t>& bytes) {
        for (int i = 0; i < copies; ++i)
            sendNow(bytes, to);
    };
    if (delayMs <= 0) {
        sendCopies(datagram);
        return;
    }
    // The timer is shared into its own handler, which keeps it alive until it fires.
    auto timer = std::make_shared<boost::asio::steady_timer>(m_io, std::chrono::milliseconds(delayMs));
    timer->async_wait(
        [timer, sendCopies, datagram = std::move(datagram)](const boost::system::error_code& error) {
            if (!error)
                sendCopies(datagram);
        });
}

void SimulatedDevice::sendNow(const std::vector<uint8_t>& datagram, const udp::endpoint& to)
{
    boost::system::error_code error;
    // A synchronous send; a failed send is dropped quietly and not counted.
    m_socket.send_to(boost::asio::buffer(datagram), to, 0, error);
    if (error || datagram.size() < HeaderSize)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Successful sends are counted by kind, and system replies also by their code.
    const uint32_t kind = get32(&datagram[6]) & 0xFFFF;
    if (kind == KindPoll)
        ++m_stats.pollRepliesSent;
    else if (kind == KindSystem && datagram.size() >= 22)
        ++m_stats.systemRepliesSent[get32(&datagram[18])];
}

void SimulatedDevice::sendRaw(const std::vector<uint8_t>& datagram, const std::string& hostAddress)
{
    // Sends the caller's bytes unchanged to the host's reply port, past holds and faults; the send
    // is posted so that only the io thread uses the socket.
    const udp::endpoint to(boost::asio::ip::make_address_v4(hostAddress), m_replyPort.load());
    boost::asio::post(m_io, [this, datagram, to] { sendNow(datagram, to); });
}

void SimulatedDevice::setCurrentPreset(const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the running preset and drops any changes made to it.
    m_running.assign(data);
}

std::vector<uint8_t> SimulatedDevice::currentPreset() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, since the reference from bytes() is valid only under the lock.
    return m_running.bytes();
}

void SimulatedDevice::setCurrentPresetIndex(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentIndex = index;
}

int SimulatedDevice::currentPresetIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentIndex;
}

void SimulatedDevice::setStoredPreset(int index, const StoredPreset& preset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored[index] = preset;
}

std::optional<StoredPreset> SimulatedDevice::storedPreset(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto stored = m_stored.find(index);
    if (stored == m_stored.end())
        return std::nullopt;
    // Returns a copy of the stored preset.
    return stored->second;
}

void SimulatedDevice::setBlock(uint32_t code, const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Has no effect on the upload-preset and preset-list codes, which readableBlock serves before
    // it looks at blocks.
    m_blocks[code] = data;
}

std::vector<uint8_t> SimulatedDevice::pulledImage(uint32_t code) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto image = m_pulledImages.find(code);
    // Empty when no pull of that code has completed.
    return image == m_pulledImages.end() ? std::vector<uint8_t>() : image->second;
}

void SimulatedDevice::setStatusWord(uint32_t status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sets the whole word, alarm bits included. A power walk in progress goes on from there only
    // if the power bits are a table step.
    m_statusWord = status;
}

uint32_t SimulatedDevice::statusWord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusWord;
}

void SimulatedDevice::setAlarms(uint32_t alarmBits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only bits 0x20 and 0x40 are taken from alarmBits; the power bits stay.
    m_statusWord = (m_statusWord & ~AlarmBits) | (alarmBits & AlarmBits);
}

void SimulatedDevice::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Silence takes effect from the next received datagram, which is still counted and logged.
    m_silent = silent;
}

uint32_t SimulatedDevice::group() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_group;
}

std::vector<uint8_t> SimulatedDevice::channelPeq(uint32_t channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_channelPeq.find(channel);
    // The raw record as last received for that channel, or empty.
    return found == m_channelPeq.end() ? std::vector<uint8_t>() : found->second;
}

void SimulatedDevice::holdReplies(uint32_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Holds one code at a time: a later call replaces the code, and replies held so far stay held.
    m_holdCode = code;
}

std::size_t SimulatedDevice::heldReplyCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldReplies.size();
}

void SimulatedDevice::releaseHeldReplies()
{
    std::vector<std::pair<std::vector<uint8_t>, udp::endpoint>> replies;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdCode.reset();
        // Held replies go out in the order they were held, past all faults.
        replies.swap(m_heldReplies);
    }
    // The socket is the device thread's alone.
    boost::asio::post(m_io, [this, replies = std::move(replies)] {
        for (const auto& [datagram, to] : replies)
            sendNow(datagram, to);
    });
}

void SimulatedDevice::addFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
    // The new fault's match count starts at zero.
    m_faultMatches.resize(m_faults.size(), 0);
}

void SimulatedDevice::damageReceivedChunks(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sets the count rather than adding to it.
    m_corruptReceived = count;
}

void SimulatedDevice::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptReceived = 0;
    m_faults.clear();
    m_faultMatches.clear();
    // A datagram held by reorder is discarded, not sent; replies held by holdReplies stay held.
    m_held.reset();
}

DeviceStats SimulatedDevice::stats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

std::vector<LoggedPacket> SimulatedDevice::receivedPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy of the log, oldest datagram first.
    return std::vector<LoggedPacket>(m_packets.begin(), m_packets.end());
}

std::vector<LoggedPacket> SimulatedDevice::receivedSystemCommands(uint32_t code) const
{
    std::vector<LoggedPacket> packets;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The log filtered by system command code.
    for (const LoggedPacket& packet : m_packets)
        if (systemCommandCode(packet.bytes) == code)
            packets.push_back(packet);
    return packets;
}

void SimulatedDevice::resetStats()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stats = DeviceStats();
    // The marked packets and the last marker are kept.
    m_packets.clear();
}

uint32_t SimulatedDevice::lastMarker() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastMarker;
}

std::vector<LoggedPacket> SimulatedDevice::markedPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_markedPackets;
}

}  // namespace devsim
