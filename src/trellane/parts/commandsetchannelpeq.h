#pragma once

#include "common/parts/commanddatapacket.h"

#include <QByteArray>

#include <cstdint>

// The PEQ node of one channel as one block (34 + n bytes, kind 5, code
// SYS_COMMAND_SET_CHANNEL_PEQ): the channel id (inputs from 0, outputs from
// 32) in the offset field, then the node's whole record exactly as the
// preset stores it, with its CRC-32. The device acknowledges the block
// under the packet's request id, which the command executor assigns.
class CommandSetChannelPeq : public CommandDataPacket
{
public:
    CommandSetChannelPeq(uint32_t channel, const QByteArray& peqNode);
};
