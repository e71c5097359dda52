#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Layout of the 18-byte header that starts every packet and every reply of
// the device protocol, the packet kinds, the system command codes and the
// fixed request ids. All fields are little-endian.


constexpr std::size_t PACKET_HEADER_SIZE = 18;

namespace PacketOffset {
constexpr std::size_t Group = 0;
constexpr std::size_t Magic = 1;
constexpr std::size_t Signature = 2;
constexpr std::size_t Kind = 6;
constexpr std::size_t RequestId = 10;
constexpr std::size_t Length = 14;
constexpr std::size_t Code = 18;
constexpr std::size_t Argument = 22;  // also the offset of data requests and packets
constexpr std::size_t DataSize = 26;
constexpr std::size_t Crc = 30;
constexpr std::size_t Data = 34;
}  // namespace PacketOffset

constexpr uint8_t PACKET_MAGIC = 0x5A;
constexpr uint32_t PACKET_SIGNATURE = 0x01000001;

enum class PacketKind : uint32_t {
    Poll = 1,
    System = 5,
    Parameter = 6,
    SetIp = 7,
};
// The kinds as plain numbers, for the kind word of a packet or a reply.
constexpr uint32_t PacketKindPoll = static_cast<uint32_t>(PacketKind::Poll);
constexpr uint32_t PacketKindSystem = static_cast<uint32_t>(PacketKind::System);
constexpr uint32_t PacketKindParameter = static_cast<uint32_t>(PacketKind::Parameter);
constexpr uint32_t PacketKindSetIp = static_cast<uint32_t>(PacketKind::SetIp);

enum SystemCommand : uint32_t {
    SYS_COMMAND_STATUS = 1,
    SYS_COMMAND_POWER_ON = 2,
    SYS_COMMAND_POWER_OFF = 3,
    SYS_COMMAND_DOWNLOAD_ARM = 6,
    SYS_COMMAND_DOWNLOAD_FPGA = 7,
    SYS_COMMAND_DOWNLOAD_PRESET = 8,
    SYS_COMMAND_UPLOAD_PRESET = 9,
    SYS_COMMAND_PRESETS_LIST = 12,
    SYS_COMMAND_STORE_PRESET = 13,
    SYS_COMMAND_LOAD_PRESET = 14,
    SYS_COMMAND_HW_RTA = 15,
    SYS_COMMAND_CHANNEL_RTA = 16,
    SYS_COMMAND_ERASE_PRESET = 17,
    SYS_COMMAND_CHIP_ERASE = 18,
    SYS_COMMAND_FIRMWARE_UPGRADE = 19,
    SYS_COMMAND_IDENTIFY = 22,
    SYS_COMMAND_FIRMWARE_UPGRADE_FPGA = 23,
    SYS_COMMAND_READ_FLASH = 25,
    SYS_COMMAND_READ_FPGA = 26,
    SYS_COMMAND_SET_CHANNEL_PEQ = 27,
    SYS_COMMAND_LIMITER_RTA = 32,
    SYS_COMMAND_SET_GROUP = 0xFF00001D,
};

// Request ids with a fixed meaning. The communicator numbers its own
// requests from 1 up to COMM_REQUEST_ID_LAST; the command executor from
// EXECUTOR_REQUEST_ID_FIRST.
constexpr uint32_t REQUEST_ID_NONE = 0;
constexpr uint32_t COMM_REQUEST_ID_FIRST = 1;
constexpr uint32_t COMM_REQUEST_ID_LAST = 0xFFFF;
constexpr uint32_t EXECUTOR_REQUEST_ID_FIRST = 0x10000;
constexpr uint32_t REQUEST_ID_SET_IP = 0xFFFFFFEF;
constexpr uint32_t REQUEST_ID_DEVICE_PULL = 0xFFFFFFFE;
constexpr uint32_t REQUEST_ID_CHUNKED_READ = 0xFFFFFFFF;

// Reply status: bits 16 to 23 of the kind word.
constexpr uint32_t replyStatus(uint32_t kindWord)
{
    return (kindWord >> 16) & 0xFF;
}
// Status values that the communicator accepts besides 0.
constexpr uint32_t REPLY_STATUS_ACCEPTED_13 = 0x13;
constexpr uint32_t REPLY_STATUS_ACCEPTED_15 = 0x15;
// The kind word of the notices that arrive during device-pulled transfers.
constexpr uint32_t KIND_WORD_PULL_NOTICE = 0x00150000;

// Ports fixed by the protocol.
constexpr unsigned short DEVICE_COMMAND_PORT = 13104;
constexpr unsigned short HOST_REPLY_PORT = 13105;
constexpr unsigned short HOST_POLL_REPLY_PORT = 13106;

// The largest data size that a chunked read asks for.
constexpr uint32_t CHUNKED_READ_SIZE = 200000;

namespace kl::parts {

// Little-endian field access on a byte buffer; the caller checks the bounds.
inline uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void writeU32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

inline float readF32(const unsigned char* p)
{
    const uint32_t bits = readU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeF32(unsigned char* p, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeU32(p, bits);
}

}  // namespace kl::parts

// The 32-bit parameter address of kind-6 packets.
constexpr uint32_t makeParameterAddress(uint32_t access, uint32_t channel, uint32_t node, uint32_t band,
                                        uint32_t param)
{
    return (access << 30) | ((channel & 0x3F) << 24) | (node << 16) | (band << 8) | (param & 0xFF);
}
