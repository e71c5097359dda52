/*
 * Parses the device's reply datagrams into plain structs. Each parser first checks the datagram's
 * length against the fixed part of its layout, then reads fields at fixed offsets with readU32 and
 * readF32. Variable parts are clipped to the bytes that actually arrived. readDataReplyHead
 * accepts a truncated chunk and reports how much data came, while readDataReply refuses it.
 */
#include "common/parts/devicereplies.h"

#include "common/parts/packetheader.h"

#include <algorithm>
#include <cstring>

namespace kl::parts {

bool readReplyTag(const std::vector<unsigned char>& datagram, ReplyTag& tag)
{
    if (datagram.size() < PacketOffset::RequestId + 4)
        return false;
    tag.kindWord = readU32(datagram.data() + PacketOffset::Kind);
    tag.requestId = readU32(datagram.data() + PacketOffset::RequestId);
    return true;
}

bool readSystemReplyHead(const std::vector<unsigned char>& datagram, SystemReplyHead& head)
{
    if (datagram.size() < PacketOffset::Code + 4)
        return false;
    head.kindWord = readU32(datagram.data() + PacketOffset::Kind);
    head.requestId = readU32(datagram.data() + PacketOffset::RequestId);
    head.code = readU32(datagram.data() + PacketOffset::Code);
    return true;
}

bool readDataReplyHead(const std::vector<unsigned char>& datagram, DataReply& reply)
{
    if (datagram.size() < PacketOffset::Data)
        return false;
    const unsigned char* p = datagram.data();
    reply.kindWord = readU32(p + PacketOffset::Kind);
    reply.requestId = readU32(p + PacketOffset::RequestId);
    reply.code = readU32(p + PacketOffset::Code);
    reply.offset = readU32(p + PacketOffset::Argument);
    reply.size = readU32(p + PacketOffset::DataSize);
    reply.crc = readU32(p + PacketOffset::Crc);
    // The data pointer refers into the datagram, so it is valid only while that vector lives
    // unchanged.
    reply.data = p + PacketOffset::Data;
    // The length check above keeps this subtraction from wrapping; for example, a size field of
    // 100 in a datagram of PacketOffset::Data + 60 bytes gives 60 available.
    reply.available = static_cast<uint32_t>(
        std::min<std::size_t>(reply.size, datagram.size() - PacketOffset::Data));
    return true;
}

bool readDataReply(const std::vector<unsigned char>& datagram, DataReply& reply)
{
    // A chunk whose size field promises more than arrived is refused here, though
    // readDataReplyHead still reads its head.
    return readDataReplyHead(datagram, reply) && reply.available == reply.size;
}

bool readDeviceDataRequest(const std::vector<unsigned char>& datagram, DeviceDataRequest& request)
{
    // The 30 bytes run to the end of the size field; the request id is not read.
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
    // Only a reply of exactly 30 bytes carries the reset status; any other length leaves it at 0
    // and hasResetStatus false.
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
    // A count read as signed and below 1 gives an empty list, yet the reply still counts as read.
    if (reply.count < 1)
        return true;
    // Entries are 8 bytes each after byte 26, an id followed by a float, and the count is capped
    // by whole entries present; count 5 in a 50-byte datagram gives (50 - 26) / 8 = 3 levels.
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
    // The length alone identifies a poll reply: the name sits at bytes 18 to 33 and the type at
    // byte 34.
    if (datagram.size() != PollReply::SIZE)
        return false;
    const char* name = reinterpret_cast<const char*>(datagram.data() + 18);
    const void* nul = std::memchr(name, 0, 16);
    // The name ends at the first NUL within its 16 bytes, or takes all 16 when there is none.
    reply.name.assign(name, nul ? static_cast<const char*>(nul) - name : 16);
    reply.deviceType = readU32(datagram.data() + 34);
    return true;
}

}  // namespace kl::parts
