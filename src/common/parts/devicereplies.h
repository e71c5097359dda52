#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Readers of the replies that the device sends. Each reader checks the
// datagram's length before it reads a field and never reads past its end;
// it returns false when the fixed part of the layout, or the data that a
// size field announces, is not all there.

namespace kl::parts {

// What every reply is routed by: its kind word (kind and status) and its
// request id.
struct ReplyTag
{
    uint32_t kindWord = 0;
    uint32_t requestId = 0;
};
// At least 14 bytes (up to the end of the request id).
bool readReplyTag(const std::vector<unsigned char>& datagram, ReplyTag& tag);

// The head of a reply to a system command: kind word, request id and the
// system command code.
struct SystemReplyHead
{
    uint32_t kindWord = 0;
    uint32_t requestId = 0;
    uint32_t code = 0;
};
// At least 22 bytes.
bool readSystemReplyHead(const std::vector<unsigned char>& datagram, SystemReplyHead& head);

// A chunk of a block: the CommandDataPacket layout. The data pointer refers
// into the datagram; `available` counts the data bytes that arrived, at
// most `size`.
struct DataReply
{
    uint32_t kindWord = 0;
    uint32_t requestId = 0;
    uint32_t code = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    const unsigned char* data = nullptr;
    uint32_t available = 0;
};
// The fixed part (34 bytes), whatever part of the data arrived.
bool readDataReplyHead(const std::vector<unsigned char>& datagram, DataReply& reply);
// The fixed part and all `size` data bytes.
bool readDataReply(const std::vector<unsigned char>& datagram, DataReply& reply);

// A data request of the device in device-pulled transfers (30 bytes).
struct DeviceDataRequest
{
    uint32_t kindWord = 0;
    uint32_t code = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};
bool readDeviceDataRequest(const std::vector<unsigned char>& datagram, DeviceDataRequest& request);

// The reply to SYS_COMMAND_STATUS: the status word and, in a reply of
// exactly 30 bytes, the reset-status word.
struct DeviceStatusReply
{
    uint32_t kindWord = 0;
    uint32_t code = 0;
    uint32_t status = 0;
    bool hasResetStatus = false;
    uint32_t resetStatus = 0;
};
// At least 26 bytes.
bool readDeviceStatusReply(const std::vector<unsigned char>& datagram, DeviceStatusReply& reply);

// The reply to the level requests: (channel id, linear level) pairs, no
// more of them than the datagram holds; a count below 1 gives none.
struct ChannelLevelsReply
{
    uint32_t kindWord = 0;
    uint32_t code = 0;
    int32_t count = 0;
    std::vector<std::pair<uint32_t, float>> levels;
};
// At least 26 bytes.
bool readChannelLevelsReply(const std::vector<unsigned char>& datagram, ChannelLevelsReply& reply);

// The reply to a discovery poll: the device's name (up to its first NUL,
// at most 16 bytes) and its type. The header is not examined.
struct PollReply
{
    static constexpr std::size_t SIZE = 50;

    std::string name;
    uint32_t deviceType = 0;
};
// Exactly SIZE bytes: a datagram of any other length is no poll reply.
bool readPollReply(const std::vector<unsigned char>& datagram, PollReply& reply);

}  // namespace kl::parts
