#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The device side of the protocol, written independently of the host's
// packet classes so that tests check one against the other.
namespace devsim {

constexpr std::size_t HeaderSize = 18;
constexpr uint8_t Magic = 0x5A;
constexpr uint32_t Signature = 0x01000001;

constexpr uint32_t KindPoll = 1;
constexpr uint32_t KindSystem = 5;
constexpr uint32_t KindParameter = 6;
constexpr uint32_t KindSetIp = 7;

constexpr uint32_t CodeStatus = 1;
constexpr uint32_t CodePowerOn = 2;
constexpr uint32_t CodePowerOff = 3;
constexpr uint32_t CodeDownloadArm = 6;
constexpr uint32_t CodeDownloadFpga = 7;
constexpr uint32_t CodeDownloadPreset = 8;
constexpr uint32_t CodeUploadPreset = 9;
constexpr uint32_t CodePresetsList = 12;
constexpr uint32_t CodeStorePreset = 13;
constexpr uint32_t CodeLoadPreset = 14;
constexpr uint32_t CodeHwRta = 15;
constexpr uint32_t CodeChannelRta = 16;
constexpr uint32_t CodeErasePreset = 17;
constexpr uint32_t CodeChipErase = 18;
constexpr uint32_t CodeFirmwareUpgrade = 19;
constexpr uint32_t CodeIdentify = 22;
constexpr uint32_t CodeFirmwareUpgradeFpga = 23;
constexpr uint32_t CodeReadFlash = 25;
constexpr uint32_t CodeReadFpga = 26;
constexpr uint32_t CodeSetChannelPeq = 27;
constexpr uint32_t CodeLimiterRta = 32;
constexpr uint32_t CodeSetGroup = 0xFF00001D;

// The parameter address of a test's marker (see SimulatedDevice::
// lastMarker): the programs' addresses never have both access bits set.
constexpr uint32_t MarkerParameter = 0xFFFFFFFF;

constexpr uint32_t IdDevicePull = 0xFFFFFFFE;
constexpr uint32_t IdChunkedRead = 0xFFFFFFFF;
constexpr uint32_t KindWordPullNotice = 0x00150000;

constexpr unsigned short CommandPort = 13104;
constexpr unsigned short ReplyPort = 13105;
constexpr unsigned short PollReplyPort = 13106;

constexpr std::size_t PresetNameSlot = 64;
// The memories that the flash and FPGA reads see: large enough for the
// service dialog's first address (0x000A0000) and the flash library that
// "Make Lib" reads from 0.
constexpr std::size_t FlashSize = 0x100000;
constexpr std::size_t FpgaSize = 0x100000;

// Preset chunk stream: every chunk starts with u32 type and i32 size (the
// whole chunk); a channel chunk holds its id at 24, a node chunk its node
// type at 24.
constexpr uint32_t ChunkChannel = 2;
constexpr uint32_t ChunkNode = 3;
constexpr uint32_t NodePeq = 5;

uint32_t get32(const uint8_t* p);
void put32(uint8_t* p, uint32_t value);
uint32_t crc32(const uint8_t* data, std::size_t size);

// A packet of the given total size with its header written.
std::vector<uint8_t> makePacket(std::size_t size, uint32_t kindWord, uint32_t requestId, uint32_t length);
// The code of a system command packet; none for any other packet.
std::optional<uint32_t> systemCommandCode(const std::vector<uint8_t>& packet);

}  // namespace devsim
