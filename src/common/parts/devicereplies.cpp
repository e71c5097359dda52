#include "common/parts/devicereplies.h"

#include "common/parts/packetheader.h"

#include <algorithm>
#include <cstring>

namespace kl::parts {

bool readPacketHeader(const std::vector<unsigned char>& datagram, PacketHeaderFields& header)
{
    if (datagram.size() < PACKET_HEADER_SIZE)
        return false;
    header.kindWord = readU32(datagram.data() + PacketOffset::Kind);
    header.requestId = readU32(datagram.data() + PacketOffset::RequestId);
    header.length = readU32(datagram.data() + PacketOffset::Length);
    return true;
}

bool readDataReply(const std::vector<unsigned char>& datagram, DataReply& reply)
{
    if (datagram.size() < PacketOffset::Data)
        return false;
    const unsigned char* p = datagram.data();
    const uint32_t size = readU32(p + PacketOffset::DataSize);
    if (size > datagram.size() - PacketOffset::Data)
        return false;
    reply.kindWord = readU32(p + PacketOffset::Kind);
    reply.requestId = readU32(p + PacketOffset::RequestId);
    reply.code = readU32(p + PacketOffset::Code);
    reply.offset = readU32(p + PacketOffset::Argument);
    reply.size = size;
    reply.crc = readU32(p + PacketOffset::Crc);
    reply.data = p + PacketOffset::Data;
    return true;
}

bool readDeviceDataRequest(const std::vector<unsigned char>& datagram, DeviceDataRequest& request)
{
    if (datagram.size() < 30)
        return false;
    const unsigned char* p = datagram.data();
    request.kindWord = readU32(p + PacketOffset::Kind);
    request.code = readU32(p + PacketOffset::Code);
    request.offset = readU32(p + PacketOffset::Argument);
    request.size = readU32(p + PacketOffset::DataSize);
    return true;
}

bool readDeviceStatusReply(const std::vector<unsigned char>& datagram, DeviceStatusReply& reply)
{
    if (datagram.size() < 26)
        return false;
    const unsigned char* p = datagram.data();
    reply.kindWord = readU32(p + PacketOffset::Kind);
    reply.code = readU32(p + PacketOffset::Code);
    reply.status = readU32(p + 22);
    reply.hasResetStatus = datagram.size() == 30;
    reply.resetStatus = reply.hasResetStatus ? readU32(p + 26) : 0;
    return true;
}

bool readChannelLevelsReply(const std::vector<unsigned char>& datagram, ChannelLevelsReply& reply)
{
    if (datagram.size() < 26)
        return false;
    const unsigned char* p = datagram.data();
    reply.kindWord = readU32(p + PacketOffset::Kind);
    reply.code = readU32(p + PacketOffset::Code);
    reply.count = static_cast<int32_t>(readU32(p + 22));
    reply.levels.clear();
    if (reply.count < 1)
        return true;
    const std::size_t present = (datagram.size() - 26) / 8;
    const std::size_t entries = std::min<std::size_t>(present, static_cast<std::size_t>(reply.count));
    reply.levels.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = p + 26 + 8 * i;
        reply.levels.emplace_back(readU32(entry), readF32(entry + 4));
    }
    return true;
}

bool readPollReply(const std::vector<unsigned char>& datagram, PollReply& reply)
{
    if (datagram.size() < 38)
        return false;
    const char* name = reinterpret_cast<const char*>(datagram.data() + 18);
    const void* nul = std::memchr(name, 0, 16);
    reply.name.assign(name, nul ? static_cast<const char*>(nul) - name : 16);
    reply.deviceType = readU32(datagram.data() + 34);
    return true;
}

}  // namespace kl::parts
